/*
 * Reads and writes the CF-e groups that the sale and the cancellation have in common. Each reader
 * takes a TLeitorXml already inside the group's element and loops on proximoFilho(), taking the
 * fields it knows and skipping the rest with pular(), so the reader's path stays balanced when the
 * loop ends. Some readers clear the model first and some only overwrite what the document informs,
 * which decides what survives from the model. Each writer opens its element on a TEscritorXml,
 * writes its children in layout order and closes the element.
 */
#include "sat/cfe/GruposCFe.h"

#include "sat/cfe/EscritorXml.h"
#include "sat/cfe/LeitorXml.h"

using namespace Qt::StringLiterals;

namespace GruposCFe
{

namespace
{

void leEnderEmit(TLeitorXml& x, TenderEmit& ender)
{
    // enderEmit is cleared first, so a field the document lacks becomes empty instead of keeping
    // the model's address.
    ender = {};
    while (x.proximoFilho()) {
        const auto nome = x.nome();
        if (nome == u"xLgr")
            ender.xLgr = x.texto();
        else if (nome == u"nro")
            ender.nro = x.texto();
        else if (nome == u"xCpl")
            ender.xCpl = x.texto();
        else if (nome == u"xBairro")
            ender.xBairro = x.texto();
        else if (nome == u"xMun")
            ender.xMun = x.texto();
        else if (nome == u"CEP")
            ender.CEP = x.texto();
        else
            x.pular();
    }
}

// Leaves the field as it was when the element's text is blank; a value with content is stored
// untrimmed.
void tomaSeInformado(TLeitorXml& x, QString& campo)
{
    const QString valor = x.texto();
    if (!valor.trimmed().isEmpty())
        campo = valor;
}

} // namespace

QString chaveDoId(const QString& id)
{
    // For example, "CFe123" becomes "CFE123" and then "123"; upper-casing first also removes "cfe"
    // or "Cfe".
    return id.toUpper().remove(u"CFE"_s);
}

void leIde(TLeitorXml& x, Tide& ide)
{
    // mod is saved before the reset and put back, so a document without mod keeps the model's
    // value while every other field falls back to its default.
    const int mod = ide.mod;
    ide = {};
    ide.mod = mod;
    while (x.proximoFilho()) {
        const auto nome = x.nome();
        if (nome == u"cUF")
            ide.cUF = x.inteiro();
        else if (nome == u"cNF")
            ide.cNF = x.inteiro();
        else if (nome == u"mod")
            ide.mod = x.inteiro();
        else if (nome == u"nserieSAT")
            ide.nserieSAT = x.inteiro();
        else if (nome == u"nCFe")
            ide.nCFe = x.inteiro();
        else if (nome == u"dEmi")
            ide.dEmi = x.data();
        else if (nome == u"hEmi")
            ide.hEmi = x.hora();
        else if (nome == u"cDV")
            ide.cDV = x.inteiro();
        else if (nome == u"tpAmb")
            ide.tpAmb = x.inteiro();
        else if (nome == u"CNPJ")
            ide.CNPJ = x.texto();
        else if (nome == u"signAC")
            ide.signAC = x.texto();
        else if (nome == u"assinaturaQRCODE")
            ide.assinaturaQRCODE = x.texto();
        else if (nome == u"numeroCaixa")
            ide.numeroCaixa = x.inteiro();
        else
            x.pular();
    }
}

void leEmit(TLeitorXml& x, Temit& emitente)
{
    while (x.proximoFilho()) {
        const auto nome = x.nome();
        if (nome == u"CNPJ") {
            tomaSeInformado(x, emitente.CNPJ);
        } else if (nome == u"xNome") {
            tomaSeInformado(x, emitente.xNome);
        } else if (nome == u"xFant") {
            tomaSeInformado(x, emitente.xFant);
        } else if (nome == u"IE") {
            tomaSeInformado(x, emitente.IE);
        } else if (nome == u"IM") {
            tomaSeInformado(x, emitente.IM);
        } else if (nome == u"enderEmit") {
            leEnderEmit(x, emitente.enderEmit);
        } else if (nome == u"cRegTrib") {
            // escolha() returns an empty code for an empty element, which leaves cRegTrib as it
            // was; "1" maps to Simples Nacional and "3" to the normal regime.
            const QString codigo = x.escolha({u"1"_s, u"3"_s});
            if (!codigo.isEmpty())
                emitente.cRegTrib =
                    codigo == u"1" ? TRegTrib::RTSimplesNacional : TRegTrib::RTRegimeNormal;
        } else if (nome == u"cRegTribISSQN") {
            // Each code converts to the enum by its number, so "4" becomes the enumerator whose
            // value is 4.
            const QString codigo = x.escolha({u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s});
            if (!codigo.isEmpty())
                emitente.cRegTribISSQN = static_cast<TRegTribISSQN>(codigo.toInt());
        } else if (nome == u"indRatISSQN") {
            const QString codigo = x.escolha({u"S"_s, u"N"_s});
            if (!codigo.isEmpty())
                emitente.indRatISSQN = codigo == u"S" ? TindRatISSQN::irSim : TindRatISSQN::irNao;
        } else {
            x.pular();
        }
    }
}

void leDest(TLeitorXml& x, Tdest& dest)
{
    dest = {};
    while (x.proximoFilho()) {
        const auto nome = x.nome();
        // Both tags land in the same field; if a document carried both, the one read last would
        // win.
        if (nome == u"CNPJ" || nome == u"CPF")
            dest.CNPJCPF = x.texto();
        else if (nome == u"xNome")
            dest.xNome = x.texto();
        else
            x.pular();
    }
}

TobsFisco leObsFisco(TLeitorXml& x)
{
    TobsFisco obs;
    // The attribute is read before the children loop, because the reader's attributes belong to
    // the element it is currently on.
    obs.xCampo = x.atributo(u"xCampo"_s);
    while (x.proximoFilho()) {
        if (x.nome() == u"xTexto")
            obs.xTexto = x.texto();
        else
            x.pular();
    }
    return obs;
}

void leSignature(TLeitorXml& x, TSignature& signature)
{
    while (x.proximoFilho()) {
        const auto nome = x.nome();
        // URI is taken while the reader is still on Reference's start element; the recursion below
        // then reads Reference's children.
        if (nome == u"Reference")
            signature.URI = x.atributo(u"URI"_s);
        // Container elements recurse into this same function, so the values are found at any of
        // these nesting levels; proximoFilho() limits how deep the recursion can go.
        if (nome == u"SignedInfo" || nome == u"Reference" || nome == u"KeyInfo" ||
            nome == u"X509Data")
            leSignature(x, signature);
        else if (nome == u"DigestValue")
            signature.DigestValue = x.texto();
        else if (nome == u"SignatureValue")
            signature.SignatureValue = x.texto();
        else if (nome == u"X509Certificate")
            signature.X509Certificate = x.texto();
        else
            x.pular();
    }
}

void escreveIde(TEscritorXml& x, const Tide& ide)
{
    x.abre(u"ide"_s);
    x.texto(u"CNPJ"_s, ide.CNPJ);
    x.texto(u"signAC"_s, ide.signAC);
    // Padded to three digits, so a register number of 1 is written as 001.
    x.inteiro(u"numeroCaixa"_s, ide.numeroCaixa, 3);
    x.fecha();
}

void escreveDocumentoDoComprador(TEscritorXml& x, const QString& cnpjCpf)
{
    // The length is checked on the cleaned value: 14 characters give CNPJ and any other non-empty
    // length, such as 11, gives CPF.
    const QString documento = x.ajusta(cnpjCpf);
    if (documento.isEmpty())
        return;
    x.texto(documento.size() == 14 ? u"CNPJ"_s : u"CPF"_s, documento);
}

void escreveObsFisco(TEscritorXml& x, const TobsFisco& obs)
{
    x.abre(u"obsFisco"_s);
    // The attribute comes right after abre(), while the obsFisco element is still the one being
    // written.
    x.atributo(u"xCampo"_s, obs.xCampo);
    x.texto(u"xTexto"_s, obs.xTexto);
    x.fecha();
}

void escreveSignature(TEscritorXml& x, const TSignature& signature)
{
    x.abre(u"Signature"_s);
    x.atributo(u"xmlns"_s, u"http://www.w3.org/2000/09/xmldsig#"_s);
    x.abre(u"SignedInfo"_s);
    // Each empty element is followed at once by the atributo() call that gives it its Algorithm.
    x.vazio(u"CanonicalizationMethod"_s);
    x.atributo(u"Algorithm"_s, u"http://www.w3.org/TR/2001/REC-xml-c14n-20010315"_s);
    x.vazio(u"SignatureMethod"_s);
    x.atributo(u"Algorithm"_s, u"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"_s);
    x.abre(u"Reference"_s);
    x.atributo(u"URI"_s, signature.URI);
    x.abre(u"Transforms"_s);
    x.vazio(u"Transform"_s);
    x.atributo(u"Algorithm"_s, u"http://www.w3.org/2000/09/xmldsig#enveloped-signature"_s);
    x.vazio(u"Transform"_s);
    x.atributo(u"Algorithm"_s, u"http://www.w3.org/TR/2001/REC-xml-c14n-20010315"_s);
    // This closes Transforms; DigestMethod and DigestValue follow inside Reference.
    x.fecha();
    x.vazio(u"DigestMethod"_s);
    x.atributo(u"Algorithm"_s, u"http://www.w3.org/2001/04/xmlenc#sha256"_s);
    x.texto(u"DigestValue"_s, signature.DigestValue);
    // The two closes end Reference and then SignedInfo, so SignatureValue is a direct child of
    // Signature.
    x.fecha();
    x.fecha();
    x.texto(u"SignatureValue"_s, signature.SignatureValue);
    x.abre(u"KeyInfo"_s);
    x.abre(u"X509Data"_s);
    x.texto(u"X509Certificate"_s, signature.X509Certificate);
    x.fecha();
    x.fecha();
    // The three closes end X509Data, KeyInfo and Signature, leaving the writer at the level where
    // escreveSignature was called.
    x.fecha();
}

} // namespace GruposCFe
