/*
 * Parses a CF-e-SAT sale document into a TCFe by walking the XML with TLeitorXml. Each group has
 * one reader function, which loops over the element's children and fills only the fields whose
 * tags it recognises. Control flows from le through leInfCFe down to the item, tax, total and
 * payment readers, and some groups come from GruposCFe. The signature, destination, delivery,
 * items, totals, payments and additional info are reset before reading, so they start from
 * defaults; ide, Emit and the version attributes are read over whatever the model already holds.
 * Tags that no branch names are passed over with pular rather than rejected.
 */
#include "sat/cfe/CFeLeitura.h"

#include "common/Erro.h"
#include "common/Regional.h"
#include "sat/cfe/CFe.h"
#include "sat/cfe/Contribuicao.h"
#include "sat/cfe/GruposCFe.h"
#include "sat/cfe/LeitorXml.h"

using namespace Qt::StringLiterals;

namespace CFeLeitura
{

namespace
{

// Largest versaoSB the six-digit field can hold; 999999 passes the check below and 1000000 is
// reported through falhaValor.
constexpr double kMaiorVersaoSB = 999999;

// A version attribute changes the model only when it reads as a number; a comma is accepted
// as the decimal separator.
void tomaVersao(const TLeitorXml& x, const QString& atributo, double& campo)
{
    // An absent attribute leaves the field at its earlier value, and so does one that lerNumero
    // cannot read as a number.
    if (!x.temAtributo(atributo))
        return;
    bool ok = false;
    const double valor = Regional::lerNumero(x.atributo(atributo), &ok);
    if (ok)
        campo = valor;
}

// Reads the infCFe attributes: the two versions overlay the model, versaoSB is read into a double
// and range-checked before being narrowed to int, and the key comes from Id through chaveDoId.
void leInfCFeAtributos(const TLeitorXml& x, TinfCFe& inf)
{
    tomaVersao(x, u"versao"_s, inf.versao);
    tomaVersao(x, u"versaoDadosEnt"_s, inf.versaoDadosEnt);
    // versaoSB goes through a double copy so tomaVersao can serve it; when the attribute is
    // absent, the copy keeps the model's current value and is checked like a read one.
    double versaoSB = inf.versaoSB;
    tomaVersao(x, u"versaoSB"_s, versaoSB);
    // The layout gives the software version six digits.
    if (!(versaoSB >= 0 && versaoSB <= kMaiorVersaoSB))
        x.falhaValor(x.atributo(u"versaoSB"_s), u"um número de até 6 dígitos"_s);
    // The negated range test also rejects a NaN, since every comparison with NaN is false; a
    // fractional value such as 12.7 passes and is truncated to 12 here.
    inf.versaoSB = static_cast<int>(versaoSB);
    // Unlike the versions, ID is replaced on every read, whether or not the attribute is there.
    inf.ID = GruposCFe::chaveDoId(x.atributo(u"Id"_s));
}

// Only the six address tags are taken; leInfCFe resets entrega first, so a tag missing from the
// document leaves its field empty.
void leEntrega(TLeitorXml& x, Tentrega& entrega)
{
    while (x.proximoFilho()) {
        const auto nome = x.nome();
        if (nome == u"xLgr")
            entrega.xLgr = x.texto();
        else if (nome == u"nro")
            entrega.nro = x.texto();
        else if (nome == u"xCpl")
            entrega.xCpl = x.texto();
        else if (nome == u"xBairro")
            entrega.xBairro = x.texto();
        else if (nome == u"xMun")
            entrega.xMun = x.texto();
        else if (nome == u"UF")
            entrega.UF = x.texto();
        else
            x.pular();
    }
}

// Each obsFiscoDet element becomes a new entry: xCampoDet comes from the attribute and xTextoDet
// from the child element.
TobsFiscoDet leObsFiscoDet(TLeitorXml& x)
{
    TobsFiscoDet obs;
    obs.xCampoDet = x.atributo(u"xCampoDet"_s);
    while (x.proximoFilho()) {
        if (x.nome() == u"xTextoDet")
            obs.xTextoDet = x.texto();
        else
            x.pular();
    }
    return obs;
}

// Fills the product of a freshly added item, so absent tags keep TProd defaults. indRegra accepts
// only "A" or "T" through escolha, with "T" meaning truncation and "A" rounding. Each obsFiscoDet
// element is appended in document order.
void leProd(TLeitorXml& x, TProd& prod)
{
    while (x.proximoFilho()) {
        const auto nome = x.nome();
        if (nome == u"cProd")
            prod.cProd = x.texto();
        else if (nome == u"cEAN")
            prod.cEAN = x.texto();
        else if (nome == u"xProd")
            prod.xProd = x.texto();
        else if (nome == u"NCM")
            prod.NCM = x.texto();
        else if (nome == u"CEST")
            prod.CEST = x.texto();
        else if (nome == u"CFOP")
            prod.CFOP = x.texto();
        else if (nome == u"uCom")
            prod.uCom = x.texto();
        else if (nome == u"qCom")
            prod.qCom = x.decimal();
        else if (nome == u"vUnCom")
            prod.vUnCom = x.decimal();
        else if (nome == u"vProd")
            prod.vProd = x.decimal();
        else if (nome == u"indRegra")
            prod.indRegra = x.escolha({u"A"_s, u"T"_s}) == u"T" ? TindRegra::irTruncamento
                                                                : TindRegra::irArredondamento;
        else if (nome == u"vDesc")
            prod.vDesc = x.decimal();
        else if (nome == u"vOutro")
            prod.vOutro = x.decimal();
        else if (nome == u"vItem")
            prod.vItem = x.decimal();
        else if (nome == u"vRatDesc")
            prod.vRatDesc = x.decimal();
        else if (nome == u"vRatAcr")
            prod.vRatAcr = x.decimal();
        else if (nome == u"obsFiscoDet")
            prod.obsFiscoDet.push_back(leObsFiscoDet(x));
        else
            x.pular();
    }
}

// One reader serves all four ICMS groups, so a field that a group does not carry simply stays at
// zero from the reset in leICMS.
void leGrupoICMS(TLeitorXml& x, TICMS& icms)
{
    while (x.proximoFilho()) {
        const auto nome = x.nome();
        if (nome == u"Orig")
            icms.Orig = x.inteiro();
        else if (nome == u"CST")
            icms.CST = x.inteiro();
        else if (nome == u"CSOSN")
            icms.CSOSN = x.inteiro();
        else if (nome == u"pICMS")
            icms.pICMS = x.decimal();
        else if (nome == u"vICMS")
            icms.vICMS = x.decimal();
        else
            x.pular();
    }
}

void leICMS(TLeitorXml& x, TICMS& icms)
{
    while (x.proximoFilho()) {
        const auto nome = x.nome();
        // Nenhum marks a tag that is not one of the four supported groups.
        TGrupoICMS grupo = TGrupoICMS::Nenhum;
        if (nome == u"ICMS00")
            grupo = TGrupoICMS::ICMS00;
        else if (nome == u"ICMS40")
            grupo = TGrupoICMS::ICMS40;
        else if (nome == u"ICMSSN102")
            grupo = TGrupoICMS::ICMSSN102;
        else if (nome == u"ICMSSN900")
            grupo = TGrupoICMS::ICMSSN900;
        if (grupo == TGrupoICMS::Nenhum) {
            x.pular();
            continue;
        }
        // Each recognised group clears icms before reading, so when several appear the last one
        // wins; unknown group tags are skipped and leave icms unchanged.
        icms = {};
        icms.grupo = grupo;
        leGrupoICMS(x, icms);
    }
}

// Returns a fresh TISSQN, so the caller's optional is engaged whenever the tag is present, even
// with no children.
TISSQN leISSQN(TLeitorXml& x)
{
    TISSQN issqn;
    while (x.proximoFilho()) {
        const auto nome = x.nome();
        if (nome == u"vDeducISSQN")
            issqn.vDeducISSQN = x.decimal();
        else if (nome == u"vBC")
            issqn.vBC = x.decimal();
        else if (nome == u"vAliq")
            issqn.vAliq = x.decimal();
        else if (nome == u"vISSQN")
            issqn.vISSQN = x.decimal();
        else if (nome == u"cMunFG")
            issqn.cMunFG = x.texto();
        else if (nome == u"cListServ")
            issqn.cListServ = x.texto();
        else if (nome == u"cServTribMun")
            issqn.cServTribMun = x.texto();
        else if (nome == u"cNatOp")
            issqn.cNatOp = x.inteiro();
        else if (nome == u"indIncFisc")
            issqn.indIncFisc = x.inteiro();
        else
            x.pular();
    }
    return issqn;
}

// The fields of a PIS or COFINS group, or of their ST groups; CST only exists outside ST.
template <typename T> void leCamposContribuicao(TLeitorXml& x, T& grupo)
{
    using Campos = TCamposContribuicao<T>;
    // The prefix names the rate and amount tags: for TCOFINSST, the prefix COFINS gives pCOFINS
    // and vCOFINS, which the member pointers route to the matching fields.
    const QString prefixo = QString::fromUtf16(Campos::prefixo);
    const QString tagAliquota = u"p"_s + prefixo;
    const QString tagValor = u"v"_s + prefixo;
    while (x.proximoFilho()) {
        const auto nome = x.nome();
        if (nome == u"vBC")
            grupo.vBC = x.decimal();
        else if (nome == u"qBCProd")
            grupo.qBCProd = x.decimal();
        else if (nome == u"vAliqProd")
            grupo.vAliqProd = x.decimal();
        else if (nome == tagAliquota)
            grupo.*Campos::aliquota = x.decimal();
        else if (nome == tagValor)
            grupo.*Campos::valor = x.decimal();
        else if constexpr (requires { grupo.CST; }) {
            // The requires test is decided at compile time: TPIS and TCOFINS have CST and the ST
            // types do not, so for an ST group a CST tag falls to pular like any unknown tag.
            if (nome == u"CST")
                grupo.CST = x.inteiro();
            else
                x.pular();
        } else {
            x.pular();
        }
    }
}

template <typename T> void leContribuicao(TLeitorXml& x, T& contribuicao)
{
    const QString prefixo = QString::fromUtf16(TCamposContribuicao<T>::prefixo);
    while (x.proximoFilho()) {
        // Group tags are the prefix plus a suffix, such as PISAliq or COFINSOutr; the name is made
        // a QString so it can be compared with those concatenations.
        const QString nome = x.nome().toString();
        TGrupoContribuicao grupo = TGrupoContribuicao::Nenhum;
        if (nome == prefixo + u"Aliq"_s)
            grupo = TGrupoContribuicao::Aliq;
        else if (nome == prefixo + u"Qtde"_s)
            grupo = TGrupoContribuicao::Qtde;
        else if (nome == prefixo + u"NT"_s)
            grupo = TGrupoContribuicao::NT;
        else if (nome == prefixo + u"SN"_s)
            grupo = TGrupoContribuicao::SN;
        else if (nome == prefixo + u"Outr"_s)
            grupo = TGrupoContribuicao::Outr;
        if (grupo == TGrupoContribuicao::Nenhum) {
            x.pular();
            continue;
        }
        // As with ICMS, each recognised group resets the whole contribution, so fields from an
        // earlier group do not leak into the last one read.
        contribuicao = {};
        contribuicao.grupo = grupo;
        leCamposContribuicao(x, contribuicao);
    }
}

void leImposto(TLeitorXml& x, TImposto& imposto)
{
    while (x.proximoFilho()) {
        const auto nome = x.nome();
        if (nome == u"vItem12741") {
            imposto.vItem12741 = x.decimal();
        } else if (nome == u"ICMS") {
            leICMS(x, imposto.ICMS);
        } else if (nome == u"ISSQN") {
            // Assigning leISSQN's result replaces any earlier ISSQN and engages the optional.
            imposto.ISSQN = leISSQN(x);
        } else if (nome == u"PIS") {
            leContribuicao(x, imposto.PIS);
        } else if (nome == u"PISST") {
            // emplace replaces any earlier PISST with a default one, so a repeated tag keeps only
            // the last, and the engaged optional records that the group was present.
            imposto.PISST.emplace();
            leCamposContribuicao(x, *imposto.PISST);
        } else if (nome == u"COFINS") {
            leContribuicao(x, imposto.COFINS);
        } else if (nome == u"COFINSST") {
            imposto.COFINSST.emplace();
            leCamposContribuicao(x, *imposto.COFINSST);
        } else {
            x.pular();
        }
    }
}

// The position counts items from 1 as leInfCFe passes them. It becomes nItem unless the attribute
// gives one, which is trimmed first, so " 3 " reads as 3, and must lie between 1 and
// TCFe::kMaximoDeItens.
void leDet(TLeitorXml& x, TDet& det, int posicao)
{
    // Labels the current element with its position, for example det[2] for the second item.
    x.rotulaAtual(u"det[%1]"_s.arg(posicao));
    det.nItem = posicao;
    if (x.temAtributo(u"nItem"_s)) {
        const QString nItem = x.atributo(u"nItem"_s);
        bool ok = false;
        det.nItem = nItem.trimmed().toInt(&ok);
        if (!ok || det.nItem < 1 || det.nItem > TCFe::kMaximoDeItens)
            x.falhaValor(nItem, u"um número de item de 1 a 500 no atributo nItem"_s);
    }
    while (x.proximoFilho()) {
        const auto nome = x.nome();
        if (nome == u"prod")
            leProd(x, det.prod);
        else if (nome == u"imposto")
            leImposto(x, det.imposto);
        else if (nome == u"infAdProd")
            det.infAdProd = x.texto();
        else
            x.pular();
    }
}

void leICMSTot(TLeitorXml& x, TICMSTot& tot)
{
    while (x.proximoFilho()) {
        const auto nome = x.nome();
        if (nome == u"vICMS")
            tot.vICMS = x.decimal();
        else if (nome == u"vProd")
            tot.vProd = x.decimal();
        else if (nome == u"vDesc")
            tot.vDesc = x.decimal();
        else if (nome == u"vPIS")
            tot.vPIS = x.decimal();
        else if (nome == u"vCOFINS")
            tot.vCOFINS = x.decimal();
        else if (nome == u"vPISST")
            tot.vPISST = x.decimal();
        else if (nome == u"vCOFINSST")
            tot.vCOFINSST = x.decimal();
        else if (nome == u"vOutro")
            tot.vOutro = x.decimal();
        else
            x.pular();
    }
}

// Returns a fresh total; since leInfCFe resets Total, TTotal::ISSQNtot ends up engaged only when
// the tag appears.
TISSQNtot leISSQNtot(TLeitorXml& x)
{
    TISSQNtot tot;
    while (x.proximoFilho()) {
        const auto nome = x.nome();
        if (nome == u"vBC")
            tot.vBC = x.decimal();
        else if (nome == u"vISS")
            tot.vISS = x.decimal();
        else if (nome == u"vPIS")
            tot.vPIS = x.decimal();
        else if (nome == u"vCOFINS")
            tot.vCOFINS = x.decimal();
        else if (nome == u"vPISST")
            tot.vPISST = x.decimal();
        else if (nome == u"vCOFINSST")
            tot.vCOFINSST = x.decimal();
        else
            x.pular();
    }
    return tot;
}

void leDescAcrEntr(TLeitorXml& x, TDescAcrEntr& desc)
{
    while (x.proximoFilho()) {
        const auto nome = x.nome();
        if (nome == u"vDescSubtot")
            desc.vDescSubtot = x.decimal();
        else if (nome == u"vAcresSubtot")
            desc.vAcresSubtot = x.decimal();
        else
            x.pular();
    }
}

void leTotal(TLeitorXml& x, TTotal& total)
{
    while (x.proximoFilho()) {
        const auto nome = x.nome();
        if (nome == u"ICMSTot")
            leICMSTot(x, total.ICMSTot);
        else if (nome == u"vCFe")
            total.vCFe = x.decimal();
        else if (nome == u"ISSQNtot")
            total.ISSQNtot = leISSQNtot(x);
        else if (nome == u"DescAcrEntr")
            leDescAcrEntr(x, total.DescAcrEntr);
        else if (nome == u"vCFeLei12741")
            total.vCFeLei12741 = x.decimal();
        else
            x.pular();
    }
}

// Each MP tag yields a new payment that lePgto appends in document order; cAdmC stays 0 when
// absent, which TMP treats as not informed.
TMP leMP(TLeitorXml& x)
{
    TMP mp;
    while (x.proximoFilho()) {
        const auto nome = x.nome();
        if (nome == u"cMP")
            mp.cMP = x.inteiro();
        else if (nome == u"vMP")
            mp.vMP = x.decimal();
        else if (nome == u"cAdmC")
            mp.cAdmC = x.inteiro();
        else
            x.pular();
    }
    return mp;
}

void lePgto(TLeitorXml& x, TPagto& pagto)
{
    while (x.proximoFilho()) {
        const auto nome = x.nome();
        if (nome == u"MP")
            pagto.MP.push_back(leMP(x));
        else if (nome == u"vTroco")
            pagto.vTroco = x.decimal();
        else
            x.pular();
    }
}

void leInfAdic(TLeitorXml& x, TInfAdic& inf)
{
    while (x.proximoFilho()) {
        const auto nome = x.nome();
        if (nome == u"infCpl")
            inf.infCpl = x.texto();
        else if (nome == u"obsFisco")
            inf.obsFisco.push_back(GruposCFe::leObsFisco(x));
        else
            x.pular();
    }
}

void leInfCFe(TLeitorXml& x, TCFe& cfe)
{
    leInfCFeAtributos(x, cfe.infCFe);
    // These groups start from defaults so that a document omitting them does not inherit values
    // from an earlier load; ide and Emit are not reset here before their readers run.
    cfe.dest = {};
    cfe.entrega = {};
    cfe.Det.clear();
    cfe.Total = {};
    cfe.Pagto = {};
    cfe.InfAdic = {};
    while (x.proximoFilho()) {
        const auto nome = x.nome();
        if (nome == u"ide") {
            GruposCFe::leIde(x, cfe.ide);
        } else if (nome == u"emit") {
            GruposCFe::leEmit(x, cfe.Emit);
        } else if (nome == u"dest") {
            GruposCFe::leDest(x, cfe.dest);
        } else if (nome == u"entrega") {
            leEntrega(x, cfe.entrega);
        } else if (nome == u"det") {
            // The limit is checked before adding: once kMaximoDeItens items are held, the next det
            // is reported through falha instead of being appended.
            if (cfe.Det.size() == TCFe::kMaximoDeItens)
                x.falha(u"O CF-e tem mais de %1 itens"_s.arg(TCFe::kMaximoDeItens));
            TDet& item = cfe.Det.emplace_back();
            // The position is the vector size after emplace_back, so the first det gets 1 and the
            // third gets 3.
            leDet(x, item, static_cast<int>(cfe.Det.size()));
        } else if (nome == u"total") {
            leTotal(x, cfe.Total);
        } else if (nome == u"pgto") {
            lePgto(x, cfe.Pagto);
        } else if (nome == u"infAdic") {
            leInfAdic(x, cfe.InfAdic);
        } else {
            x.pular();
        }
    }
}

} // namespace

void le(const QString& documento, TCFe& cfe)
{
    TLeitorXml x(documento);
    x.entraNaRaiz(u"CFe"_s);
    bool temInfCFe = false;
    // Cleared first so that a document without a Signature leaves an empty one, whose completa()
    // is false.
    cfe.Signature = {};
    // Each infCFe runs leInfCFe, which resets its groups, so with repeated infCFe elements only
    // the last one's items and totals remain.
    while (x.proximoFilho()) {
        if (x.nome() == u"infCFe") {
            temInfCFe = true;
            leInfCFe(x, cfe);
        } else if (x.nome() == u"Signature") {
            GruposCFe::leSignature(x, cfe.Signature);
        } else {
            x.pular();
        }
    }
    x.confereFim();
    // A missing infCFe is only detected after the whole document has been walked, so by then the
    // model may already hold a newly read signature.
    if (!temInfCFe)
        throw EVorantis(u"O CF-e não tem o grupo <infCFe>"_s);
}

} // namespace CFeLeitura
