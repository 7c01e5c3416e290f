/*
 * Builds the parts of an authorised document that the emulator has to invent. The issuer group
 * comes from the activated CNPJ through a fixed hash, so the same CNPJ always gets the same name,
 * street, number, district and CEP. The cNF, the QR code signature, the signature value and the
 * certificate are random and change on every call. Only the signature digest is real: assinatura
 * hashes infCFe's canonical text as it stands, so infCFe must be complete before it is signed.
 * documento turns a finished tree into UTF-8 bytes, with or without the XML declaration.
 */
#include "Autorizacao.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace
{

// Draws each of the quantidade bytes uniformly from 0 to 255 using the global generator.
// Qt::Uninitialized skips zero-filling because the loop overwrites every byte.
QByteArray aleatorios(int quantidade)
{
    QByteArray bytes(quantidade, Qt::Uninitialized);
    for (char& b : bytes)
        b = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// The tables are indexed by different slices of one seed: n for the name, n/7 for the street, n/11
// for the district. Adding or reordering entries changes the invented issuer for every CNPJ
// already in use.
const char* const nomes[] = {"MERCADINHO BOA VISTA", "EMPORIO SAO JORGE", "PADARIA NOVA ERA",
                             "DROGARIA CENTRAL",     "ARMAZEM DO BAIRRO", "QUITANDA DA PRACA"};
const char* const ruas[] = {"RUA DAS FLORES",  "AVENIDA BRASIL",     "RUA SETE DE SETEMBRO",
                            "RUA DO COMERCIO", "AVENIDA DAS NACOES", "RUA QUINZE DE NOVEMBRO"};
const char* const bairros[] = {"CENTRO", "VILA NOVA", "JARDIM AMERICA", "BELA VISTA"};

// Gives the city name for xMun; any code not listed here gives "CAPITAL".
QString municipio(int uf)
{
    switch (uf) {
    case 35:
        return QStringLiteral("SAO PAULO");
    case 33:
        return QStringLiteral("RIO DE JANEIRO");
    case 31:
        return QStringLiteral("BELO HORIZONTE");
    case 41:
        return QStringLiteral("CURITIBA");
    case 23:
        return QStringLiteral("FORTALEZA");
    default:
        return QStringLiteral("CAPITAL");
    }
}

// Stable across runs and Qt versions, unlike qHash.
uint semente(const QString& texto)
{
    // For each UTF-16 unit, XORs it in and then multiplies, with unsigned wrap-around modulo 2^32.
    // An empty text returns the starting value unchanged.
    uint h = 2166136261u;
    for (QChar c : texto)
        h = (h ^ c.unicode()) * 16777619u;
    return h;
}

// An empty element that carries only the Algorithm attribute, which is the shape of every
// algorithm reference inside the signature.
NoXml algoritmo(const char* elemento, const char* uri)
{
    NoXml no(QString::fromLatin1(elemento));
    no.defineAtributo(QStringLiteral("Algorithm"), QString::fromLatin1(uri));
    return no;
}

} // namespace

namespace Autorizacao
{

// bounded(1000000) yields 0 to 999999; ChaveAcesso::monta pads this to six digits, so a draw of 42
// appears as 000042.
int sorteiaCNF()
{
    return int(QRandomGenerator::global()->bounded(1000000));
}

// The seed n sets every invented field. nro is 10 + n % 1990, so it runs from 10 to 1999. The CEP
// is 1000000 + n % 8999999 padded to 8 digits, so it runs from 01000000 to 09999998. Children
// appear in the output in the order they are appended.
NoXml emitente(const ConfiguracaoEmulador& configuracao, const NoXml* enviado,
               const QString& cRegTrib)
{
    const QString cnpj = configuracao.cnpjContribuinte;
    const uint n = semente(cnpj);
    const QString nome = QString::fromLatin1(nomes[n % std::size(nomes)]);

    NoXml grupoEmit(QStringLiteral("emit"));
    grupoEmit.acrescenta(NoXml(QStringLiteral("CNPJ"), cnpj));
    grupoEmit.acrescenta(NoXml(QStringLiteral("xNome"), nome + QStringLiteral(" LTDA")));
    grupoEmit.acrescenta(NoXml(QStringLiteral("xFant"), nome));
    NoXml& endereco = grupoEmit.acrescenta(NoXml(QStringLiteral("enderEmit")));
    endereco.acrescenta(
        NoXml(QStringLiteral("xLgr"), QString::fromLatin1(ruas[(n / 7) % std::size(ruas)])));
    endereco.acrescenta(NoXml(QStringLiteral("nro"), QString::number(10 + n % 1990)));
    endereco.acrescenta(NoXml(QStringLiteral("xBairro"),
                              QString::fromLatin1(bairros[(n / 11) % std::size(bairros)])));
    endereco.acrescenta(NoXml(QStringLiteral("xMun"), municipio(configuracao.uf)));
    endereco.acrescenta(
        NoXml(QStringLiteral("CEP"),
              QStringLiteral("%1").arg(1000000 + n % 8999999, 8, 10, QLatin1Char('0'))));
    // IE and IM are copied from the sent emit group only when present and non-empty; they are
    // never invented. A null enviado adds neither.
    if (enviado) {
        for (const char* campo : {"IE", "IM"}) {
            const QString valor = enviado->textoDe(QString::fromLatin1(campo));
            if (!valor.isEmpty())
                grupoEmit.acrescenta(NoXml(QString::fromLatin1(campo), valor));
        }
    }
    // An empty cRegTrib leaves out the whole regime part. cRegTribISSQN and indRatISSQN are copied
    // only together with cRegTrib, only if the sent document has them, and as whole nodes.
    if (!cRegTrib.isEmpty()) {
        grupoEmit.acrescenta(NoXml(QStringLiteral("cRegTrib"), cRegTrib));
        if (enviado && enviado->filho(QStringLiteral("cRegTribISSQN")))
            grupoEmit.acrescenta(*enviado->filho(QStringLiteral("cRegTribISSQN")));
        if (enviado && enviado->filho(QStringLiteral("indRatISSQN")))
            grupoEmit.acrescenta(*enviado->filho(QStringLiteral("indRatISSQN")));
    }
    return grupoEmit;
}

// 256 bytes encode to 86 base64 groups of 4, giving the 344 characters.
QString assinaturaQRCODE()
{
    return QString::fromLatin1(aleatorios(256).toBase64());
}

// The digest covers the UTF-8 of infCFe's canonical text at this moment. Any later change to
// infCFe leaves DigestValue stale. The Reference URI is '#' followed by infCFe's Id attribute.
NoXml assinatura(const NoXml& infCFe)
{
    const QByteArray digest =
        QCryptographicHash::hash(infCFe.canonico().toUtf8(), QCryptographicHash::Sha256);

    NoXml signature(QStringLiteral("Signature"));
    signature.defineAtributo(QStringLiteral("xmlns"),
                             QStringLiteral("http://www.w3.org/2000/09/xmldsig#"));
    NoXml& signedInfo = signature.acrescenta(NoXml(QStringLiteral("SignedInfo")));
    signedInfo.acrescenta(
        algoritmo("CanonicalizationMethod", "http://www.w3.org/TR/2001/REC-xml-c14n-20010315"));
    signedInfo.acrescenta(
        algoritmo("SignatureMethod", "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"));
    NoXml& reference = signedInfo.acrescenta(NoXml(QStringLiteral("Reference")));
    reference.defineAtributo(QStringLiteral("URI"),
                             QLatin1Char('#') + infCFe.atributo(QStringLiteral("Id")));
    NoXml& transforms = reference.acrescenta(NoXml(QStringLiteral("Transforms")));
    transforms.acrescenta(
        algoritmo("Transform", "http://www.w3.org/2000/09/xmldsig#enveloped-signature"));
    transforms.acrescenta(
        algoritmo("Transform", "http://www.w3.org/TR/2001/REC-xml-c14n-20010315"));
    reference.acrescenta(algoritmo("DigestMethod", "http://www.w3.org/2001/04/xmlenc#sha256"));
    reference.acrescenta(
        NoXml(QStringLiteral("DigestValue"), QString::fromLatin1(digest.toBase64())));
    // Random 256 bytes give 344 characters; the 1204-byte certificate gives 1608 characters.
    signature.acrescenta(
        NoXml(QStringLiteral("SignatureValue"), QString::fromLatin1(aleatorios(256).toBase64())));
    NoXml& keyInfo = signature.acrescenta(NoXml(QStringLiteral("KeyInfo")));
    NoXml& x509 = keyInfo.acrescenta(NoXml(QStringLiteral("X509Data")));
    x509.acrescenta(
        NoXml(QStringLiteral("X509Certificate"), QString::fromLatin1(aleatorios(1204).toBase64())));
    return signature;
}

// The declaration is joined to the body directly, with no newline between them.
QByteArray documento(const NoXml& raiz, bool semDeclaracao)
{
    QByteArray corpo = raiz.canonico().toUtf8();
    if (semDeclaracao)
        return corpo;
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + corpo;
}

} // namespace Autorizacao
