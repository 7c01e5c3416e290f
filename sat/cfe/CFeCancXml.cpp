/*
 * Reads and writes the CFeCanc document through the streaming TLeitorXml and TEscritorXml. Reading
 * walks the root's children, hands each known group to its reader, skips the rest and requires an
 * infCFe group. Writing emits only what the application supplies: chCanc, ide, empty emit and
 * total, the buyer where the layout version allows it, and fiscal observations.
 */
#include "sat/cfe/CFeCancXml.h"

#include "common/Erro.h"
#include "common/Regional.h"
#include "sat/cfe/CFeCanc.h"
#include "sat/cfe/EscritorXml.h"
#include "sat/cfe/GruposCFe.h"
#include "sat/cfe/LeitorXml.h"

using namespace Qt::StringLiterals;

namespace CFeCancXml
{

namespace
{

// Below this layout version the cancellation repeats the buyer in dest.
constexpr double kVersaoSemCompradorNoCancelamento = 0.07;

void leTotal(TLeitorXml& x, TTotalCanc& total)
{
    // Unknown children are passed over with pular, so the reader moves on to the next sibling.
    while (x.proximoFilho()) {
        if (x.nome() == u"vCFe")
            total.vCFe = x.decimal();
        else
            x.pular();
    }
}

void leInfAdic(TLeitorXml& x, TInfAdic& inf)
{
    while (x.proximoFilho()) {
        const auto nome = x.nome();
        if (nome == u"obsFisco")
            inf.obsFisco.push_back(GruposCFe::leObsFisco(x));
        else if (nome == u"infCpl")
            inf.infCpl = x.texto();
        else
            x.pular();
    }
}

void leInfCFe(TLeitorXml& x, TCFeCanc& canc)
{
    // The Id attribute goes through GruposCFe::chaveDoId, while chCanc is stored exactly as the
    // attribute reads.
    canc.infCFe.ID = GruposCFe::chaveDoId(x.atributo(u"Id"_s));
    canc.infCFe.chCanc = x.atributo(u"chCanc"_s);
    bool ok = false;
    // A versao that does not parse as a number leaves the model's value, which is 0 when le is
    // reached through LoadFromXml's Clear.
    const double versao = Regional::lerNumero(x.atributo(u"versao"_s), &ok);
    if (ok)
        canc.infCFe.versao = versao;
    while (x.proximoFilho()) {
        const auto nome = x.nome();
        if (nome == u"dEmi")
            canc.infCFe.dEmi = x.data();
        else if (nome == u"hEmi")
            canc.infCFe.hEmi = x.hora();
        else if (nome == u"ide")
            GruposCFe::leIde(x, canc.ide);
        else if (nome == u"emit")
            GruposCFe::leEmit(x, canc.Emit);
        else if (nome == u"dest")
            GruposCFe::leDest(x, canc.dest);
        else if (nome == u"total")
            leTotal(x, canc.total);
        else if (nome == u"infAdic")
            leInfAdic(x, canc.infAdic);
        else
            x.pular();
    }
}

} // namespace

void le(const QString& documento, TCFeCanc& canc)
{
    TLeitorXml x(documento);
    x.entraNaRaiz(u"CFeCanc"_s);
    // Only the presence of infCFe is checked; a root holding just a Signature still throws.
    bool temInfCFe = false;
    while (x.proximoFilho()) {
        if (x.nome() == u"infCFe") {
            temInfCFe = true;
            leInfCFe(x, canc);
        } else if (x.nome() == u"Signature") {
            GruposCFe::leSignature(x, canc.Signature);
        } else {
            x.pular();
        }
    }
    x.confereFim();
    if (!temInfCFe)
        throw EVorantis(u"O cancelamento não tem o grupo <infCFe>"_s);
}

QByteArray escreve(const TCFeCanc& canc)
{
    TOpcoesEscrita opcoes;
    opcoes.identar = canc.IdentarXML;
    opcoes.tamanhoIdentacao = canc.TamanhoIdentacao;
    opcoes.regras.retirarAcentos = canc.RetirarAcentos;
    opcoes.regras.retirarEspacos = canc.RetirarEspacos;
    TEscritorXml x(opcoes);
    x.abre(u"CFeCanc"_s);
    x.abre(u"infCFe"_s);
    x.atributo(u"chCanc"_s, canc.infCFe.chCanc);
    GruposCFe::escreveIde(x, canc.ide);
    x.vazio(u"emit"_s);
    // The buyer is tested as the writer would write it, after its own adjustment.
    const QString comprador = x.ajusta(canc.dest.CNPJCPF);
    // Layout versions are written with two decimals, so 0.07 read back is compared as such.
    const bool versaoAnterior = canc.infCFe.versao < kVersaoSemCompradorNoCancelamento - 1e-9;
    // Example: versao 0.06 with a buyer writes dest holding the buyer's document; versao 0.07, or
    // 0.06 with no buyer, writes an empty dest.
    if (versaoAnterior && !comprador.isEmpty()) {
        x.abre(u"dest"_s);
        GruposCFe::escreveDocumentoDoComprador(x, comprador);
        x.fecha();
    } else {
        x.vazio(u"dest"_s);
    }
    x.vazio(u"total"_s);
    // Only obsFisco goes into infAdic; an infCpl read from a document is not written back.
    if (!canc.infAdic.obsFisco.empty()) {
        x.abre(u"infAdic"_s);
        for (const TobsFisco& obs : canc.infAdic.obsFisco)
            GruposCFe::escreveObsFisco(x, obs);
        x.fecha();
    }
    // Closes infCFe and then CFeCanc; no Signature is written for a cancellation.
    x.fecha();
    x.fecha();
    return x.documento();
}

} // namespace CFeCancXml
