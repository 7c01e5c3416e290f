/*
 * Serialises a sale model into the application's CFe layout, group by group in a fixed order:
 * infCFe holding ide, emit, dest, entrega, the items, total, pgto and infAdic, then an optional
 * Signature after infCFe. Each helper opens and closes its own elements on the shared
 * TEscritorXml, so the calls must nest in this order. Optional groups are left out or written
 * empty depending on whether their adjusted text is blank or their rounded values are zero. The
 * writer's options come from the model's writing flags.
 */
#include "sat/cfe/CFeEscrita.h"

#include "sat/cfe/CFe.h"
#include "sat/cfe/Contribuicao.h"
#include "sat/cfe/EscritorXml.h"
#include "sat/cfe/GruposCFe.h"
#include "sat/cfe/NumeroCFe.h"

using namespace Qt::StringLiterals;

namespace CFeEscrita
{

namespace
{

void escreveEmit(TEscritorXml& x, const Temit& emitente)
{
    x.abre(u"emit"_s);
    x.texto(u"CNPJ"_s, emitente.CNPJ);
    x.texto(u"IE"_s, emitente.IE);
    x.textoOpcional(u"IM"_s, emitente.IM);
    // RTISSNenhum leaves cRegTribISSQN out; any other value is written as its enum number.
    if (emitente.cRegTribISSQN != TRegTribISSQN::RTISSNenhum)
        x.inteiro(u"cRegTribISSQN"_s, static_cast<int>(emitente.cRegTribISSQN), 1);
    // Any indRatISSQN other than irSim is written as N.
    x.texto(u"indRatISSQN"_s, emitente.indRatISSQN == TindRatISSQN::irSim ? u"S"_s : u"N"_s);
    x.fecha();
}

void escreveDest(TEscritorXml& x, const Tdest& dest)
{
    // Both fields are judged after the writer's adjustment, so dest is written empty only when
    // neither of them survives it.
    if (x.ajusta(dest.CNPJCPF).isEmpty() && x.ajusta(dest.xNome).isEmpty()) {
        x.vazio(u"dest"_s);
        return;
    }
    x.abre(u"dest"_s);
    GruposCFe::escreveDocumentoDoComprador(x, dest.CNPJCPF);
    x.textoOpcional(u"xNome"_s, dest.xNome);
    x.fecha();
}

void escreveEntrega(TEscritorXml& x, const Tentrega& entrega, bool ajustarNro)
{
    // Concatenating the fields tests them all at once: entrega is left out entirely, not written
    // empty, when every part adjusts to nothing.
    const bool vazia = x.ajusta(entrega.xLgr + entrega.nro + entrega.xCpl + entrega.xBairro +
                                entrega.xMun + entrega.UF)
                           .isEmpty();
    if (vazia)
        return;
    x.abre(u"entrega"_s);
    x.texto(u"xLgr"_s, entrega.xLgr);
    const QString nro = x.ajusta(entrega.nro);
    // nro is adjusted by the writer first and then, when AjustarTagNro is set, passed through
    // TextoCFe::ajustaNro.
    x.texto(u"nro"_s, ajustarNro ? TextoCFe::ajustaNro(nro) : nro);
    x.textoOpcional(u"xCpl"_s, entrega.xCpl);
    x.texto(u"xBairro"_s, entrega.xBairro);
    x.texto(u"xMun"_s, entrega.xMun);
    x.texto(u"UF"_s, entrega.UF);
    x.fecha();
}

void escreveProd(TEscritorXml& x, const TProd& prod)
{
    x.abre(u"prod"_s);
    x.texto(u"cProd"_s, prod.cProd);
    x.textoOpcional(u"cEAN"_s, prod.cEAN);
    x.texto(u"xProd"_s, prod.xProd);
    x.textoOpcional(u"NCM"_s, prod.NCM);
    x.textoOpcional(u"CEST"_s, prod.CEST);
    x.texto(u"CFOP"_s, prod.CFOP);
    x.texto(u"uCom"_s, prod.uCom);
    x.decimal(u"qCom"_s, prod.qCom, 4);
    x.valorUnitario(u"vUnCom"_s, prod.vUnCom);
    // Any indRegra other than irTruncamento is written as A.
    x.texto(u"indRegra"_s, prod.indRegra == TindRegra::irTruncamento ? u"T"_s : u"A"_s);
    x.decimalOpcional(u"vDesc"_s, prod.vDesc, 2);
    x.decimalOpcional(u"vOutro"_s, prod.vOutro, 2);
    // Each item observation becomes its own obsFiscoDet, with xCampoDet as an attribute.
    for (const TobsFiscoDet& obs : prod.obsFiscoDet) {
        x.abre(u"obsFiscoDet"_s);
        x.atributo(u"xCampoDet"_s, obs.xCampoDet);
        x.texto(u"xTextoDet"_s, obs.xTextoDet);
        x.fecha();
    }
    x.fecha();
}

void escreveICMS(TEscritorXml& x, const TICMS& icms)
{
    if (icms.grupo == TGrupoICMS::Nenhum)
        return;
    x.abre(u"ICMS"_s);
    // Each case opens its inner group; the two fecha calls after the switch close it and then
    // ICMS.
    switch (icms.grupo) {
    case TGrupoICMS::ICMS00:
        x.abre(u"ICMS00"_s);
        x.inteiro(u"Orig"_s, icms.Orig, 1);
        x.inteiro(u"CST"_s, icms.CST, 2);
        x.decimal(u"pICMS"_s, icms.pICMS, 2);
        break;
    case TGrupoICMS::ICMS40:
        x.abre(u"ICMS40"_s);
        x.inteiro(u"Orig"_s, icms.Orig, 1);
        x.inteiro(u"CST"_s, icms.CST, 2);
        break;
    case TGrupoICMS::ICMSSN102:
        x.abre(u"ICMSSN102"_s);
        x.inteiro(u"Orig"_s, icms.Orig, 1);
        x.inteiro(u"CSOSN"_s, icms.CSOSN, 3);
        break;
    case TGrupoICMS::ICMSSN900:
        x.abre(u"ICMSSN900"_s);
        x.inteiro(u"Orig"_s, icms.Orig, 1);
        x.inteiro(u"CSOSN"_s, icms.CSOSN, 3);
        x.decimal(u"pICMS"_s, icms.pICMS, 2);
        break;
    case TGrupoICMS::Nenhum:
        break;
    }
    x.fecha();
    x.fecha();
}

void escreveISSQN(TEscritorXml& x, const TISSQN& issqn)
{
    x.abre(u"ISSQN"_s);
    x.decimal(u"vDeducISSQN"_s, issqn.vDeducISSQN, 2);
    x.decimal(u"vAliq"_s, issqn.vAliq, 2);
    x.textoOpcional(u"cMunFG"_s, issqn.cMunFG);
    x.textoOpcional(u"cListServ"_s, issqn.cListServ);
    x.textoOpcional(u"cServTribMun"_s, issqn.cServTribMun);
    // vDeducISSQN, vAliq, cNatOp and indIncFisc are written through the non-optional calls, even
    // when zero.
    x.inteiro(u"cNatOp"_s, issqn.cNatOp, 2);
    x.inteiro(u"indIncFisc"_s, issqn.indIncFisc, 1);
    x.fecha();
}

// Base and rate, or quantity and amount per unit when either of these is informed.
template <typename T> void escreveBaseOuQuantidade(TEscritorXml& x, const T& grupo)
{
    using Campos = TCamposContribuicao<T>;
    const QString prefixo = QString::fromUtf16(Campos::prefixo);
    // Quantity wins when either qBCProd or vAliqProd is non-zero: qBCProd 2 with vAliqProd 0 still
    // writes the quantity pair, and both at zero falls back to vBC and the rate.
    if (grupo.qBCProd != 0 || grupo.vAliqProd != 0) {
        x.decimal(u"qBCProd"_s, grupo.qBCProd, 4);
        x.decimal(u"vAliqProd"_s, grupo.vAliqProd, 4);
    } else {
        x.decimal(u"vBC"_s, grupo.vBC, 2);
        // The rate element is named from the group's prefix, and its value is read through the
        // member pointer that TCamposContribuicao supplies.
        x.decimal(u"p"_s + prefixo, grupo.*Campos::aliquota, 4);
    }
}

template <typename T> void escreveContribuicao(TEscritorXml& x, const T& contribuicao)
{
    if (contribuicao.grupo == TGrupoContribuicao::Nenhum)
        return;
    // The same prefix names the outer group and, with a suffix, the inner one, so this one
    // template serves both the PIS and the COFINS groups that escreveImposto passes.
    const QString prefixo = QString::fromUtf16(TCamposContribuicao<T>::prefixo);
    x.abre(prefixo);
    switch (contribuicao.grupo) {
    case TGrupoContribuicao::Aliq:
        x.abre(prefixo + u"Aliq"_s);
        x.inteiro(u"CST"_s, contribuicao.CST, 2);
        x.decimal(u"vBC"_s, contribuicao.vBC, 2);
        x.decimal(u"p"_s + prefixo, contribuicao.*TCamposContribuicao<T>::aliquota, 4);
        break;
    case TGrupoContribuicao::Qtde:
        x.abre(prefixo + u"Qtde"_s);
        x.inteiro(u"CST"_s, contribuicao.CST, 2);
        x.decimal(u"qBCProd"_s, contribuicao.qBCProd, 4);
        x.decimal(u"vAliqProd"_s, contribuicao.vAliqProd, 4);
        break;
    case TGrupoContribuicao::NT:
        x.abre(prefixo + u"NT"_s);
        x.inteiro(u"CST"_s, contribuicao.CST, 2);
        break;
    case TGrupoContribuicao::SN:
        x.abre(prefixo + u"SN"_s);
        x.inteiro(u"CST"_s, contribuicao.CST, 2);
        break;
    // Only Outr lets the values choose between base-and-rate and quantity; Aliq and Qtde are fixed
    // by the group.
    case TGrupoContribuicao::Outr:
        x.abre(prefixo + u"Outr"_s);
        x.inteiro(u"CST"_s, contribuicao.CST, 2);
        escreveBaseOuQuantidade(x, contribuicao);
        break;
    case TGrupoContribuicao::Nenhum:
        break;
    }
    x.fecha();
    x.fecha();
}

template <typename T> void escreveST(TEscritorXml& x, const std::optional<T>& st)
{
    if (!st)
        return;
    // A present ST group is named by the prefix plus ST and carries no CST.
    x.abre(QString::fromUtf16(TCamposContribuicao<T>::prefixo) + u"ST"_s);
    escreveBaseOuQuantidade(x, *st);
    x.fecha();
}

void escreveImposto(TEscritorXml& x, const TImposto& imposto)
{
    x.abre(u"imposto"_s);
    x.decimalOpcional(u"vItem12741"_s, imposto.vItem12741, 2);
    // ICMS takes precedence: ISSQN is written only when the ICMS group is Nenhum and an ISSQN
    // group is present.
    if (imposto.ICMS.grupo != TGrupoICMS::Nenhum)
        escreveICMS(x, imposto.ICMS);
    else if (imposto.ISSQN)
        escreveISSQN(x, *imposto.ISSQN);
    escreveContribuicao(x, imposto.PIS);
    escreveST(x, imposto.PISST);
    escreveContribuicao(x, imposto.COFINS);
    escreveST(x, imposto.COFINSST);
    x.fecha();
}

void escreveDet(TEscritorXml& x, const TDet& det)
{
    x.abre(u"det"_s);
    x.atributo(u"nItem"_s, QString::number(det.nItem));
    escreveProd(x, det.prod);
    escreveImposto(x, det.imposto);
    x.textoOpcional(u"infAdProd"_s, det.infAdProd);
    x.fecha();
}

void escreveTotal(TEscritorXml& x, const TTotal& total)
{
    const TDescAcrEntr& desc = total.DescAcrEntr;
    // Values are compared after rounding to two decimals, so 0.004 counts as zero and, with the
    // others at zero, leaves total empty.
    const bool temDesconto = NumeroCFe::arredonda(desc.vDescSubtot, 2) != 0;
    const bool temAcrescimo = NumeroCFe::arredonda(desc.vAcresSubtot, 2) != 0;
    const bool temTributos = NumeroCFe::arredonda(total.vCFeLei12741, 2) != 0;
    if (!temDesconto && !temAcrescimo && !temTributos) {
        x.vazio(u"total"_s);
        return;
    }
    x.abre(u"total"_s);
    if (temDesconto || temAcrescimo) {
        x.abre(u"DescAcrEntr"_s);
        // Discount and surcharge exclude each other: when both round to non-zero, only vDescSubtot
        // is written.
        if (temDesconto)
            x.decimal(u"vDescSubtot"_s, desc.vDescSubtot, 2);
        else
            x.decimal(u"vAcresSubtot"_s, desc.vAcresSubtot, 2);
        x.fecha();
    }
    x.decimalOpcional(u"vCFeLei12741"_s, total.vCFeLei12741, 2);
    x.fecha();
}

void escrevePgto(TEscritorXml& x, const TPagto& pagto)
{
    x.abre(u"pgto"_s);
    // pgto is written even when MP is empty; cAdmC is left out when it is 0.
    for (const TMP& mp : pagto.MP) {
        x.abre(u"MP"_s);
        x.inteiro(u"cMP"_s, mp.cMP, 2);
        x.decimal(u"vMP"_s, mp.vMP, 2);
        if (mp.cAdmC != 0)
            x.inteiro(u"cAdmC"_s, mp.cAdmC, 3);
        x.fecha();
    }
    x.fecha();
}

void escreveInfAdic(TEscritorXml& x, const TInfAdic& inf)
{
    // infAdic appears only when infCpl survives the adjustment; the model's fiscal observations
    // are not written in the sale layout.
    if (x.ajusta(inf.infCpl).isEmpty())
        return;
    x.abre(u"infAdic"_s);
    x.texto(u"infCpl"_s, inf.infCpl);
    x.fecha();
}

} // namespace

QByteArray escreve(const TCFe& cfe)
{
    TOpcoesEscrita opcoes;
    opcoes.identar = cfe.IdentarXML;
    opcoes.tamanhoIdentacao = cfe.TamanhoIdentacao;
    opcoes.regras.retirarAcentos = cfe.RetirarAcentos;
    opcoes.regras.retirarEspacos = cfe.RetirarEspacos;
    TEscritorXml x(opcoes);
    x.abre(u"CFe"_s);
    x.abre(u"infCFe"_s);
    x.atributo(u"versaoDadosEnt"_s, NumeroCFe::formataDecimal(cfe.infCFe.versaoDadosEnt, 2));
    GruposCFe::escreveIde(x, cfe.ide);
    escreveEmit(x, cfe.Emit);
    escreveDest(x, cfe.dest);
    escreveEntrega(x, cfe.entrega, cfe.AjustarTagNro);
    for (const TDet& det : cfe.Det)
        escreveDet(x, det);
    escreveTotal(x, cfe.Total);
    escrevePgto(x, cfe.Pagto);
    escreveInfAdic(x, cfe.InfAdic);
    // Closes infCFe before the signature, which sits beside infCFe inside CFe and is written only
    // when complete.
    x.fecha();
    if (cfe.Signature.completa())
        GruposCFe::escreveSignature(x, cfe.Signature);
    x.fecha();
    return x.documento();
}

} // namespace CFeEscrita
