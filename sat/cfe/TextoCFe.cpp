/*
 * Turns a document's bytes into text and cleans text values before they are written.
 * decodificaDocumento() tries, in order, plain ASCII, a UTF-8 byte order mark, the encoding the
 * XML declaration names, and a strict UTF-8 decode, falling back to Windows-1252. ajustaTexto()
 * works on the Windows-1252 bytes of a value, optionally replacing accented letters through
 * kLetrasSemAcento and squeezing blanks, then turns each byte back into a character.
 */
#include "sat/cfe/TextoCFe.h"

#include "common/CodePage.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace
{

// Base letters of the Windows-1252 codes 192 to 255; multiplication and division signs and
// the slashed O become look-alikes.
constexpr char kLetrasSemAcento[] = "AAAAAAACEEEEIIIIDNOOOOOx0UUUUYbB"
                                    "aaaaaaaceeeeiiiionooooo/0uuuuyby";
// One letter for each code from 192 to 255, plus the terminating zero.
static_assert(sizeof(kLetrasSemAcento) == 64 + 1);

// Bytes all below 0x80 decode to the same text as Latin-1, UTF-8 or Windows-1252, so the cheapest
// decoding is used.
bool ehAscii(const QByteArray& bytes)
{
    for (char b : bytes) {
        if (static_cast<unsigned char>(b) >= 0x80)
            return false;
    }
    return true;
}

// The encoding named by the XML declaration at the start of the bytes; empty when none.
QString codificacaoDeclarada(const QByteArray& bytes)
{
    qsizetype inicio = 0;
    // Blanks before the declaration are skipped so that "<?xml" can still be found.
    while (inicio < bytes.size() && QChar::isSpace(static_cast<unsigned char>(bytes[inicio])))
        ++inicio;
    if (!bytes.sliced(inicio).startsWith("<?xml"))
        return {};
    const qsizetype fim = bytes.indexOf("?>", inicio);
    if (fim < 0)
        return {};
    static const QRegularExpression encoding(
        QStringLiteral("encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
    const auto achado =
        encoding.match(QString::fromLatin1(bytes.constData() + inicio, fim - inicio));
    return achado.hasMatch() ? achado.captured(1).trimmed() : QString();
}

bool ehUtf8(const QString& nome)
{
    return nome.compare(QStringLiteral("UTF-8"), Qt::CaseInsensitive) == 0 ||
           nome.compare(QStringLiteral("UTF8"), Qt::CaseInsensitive) == 0;
}

} // namespace

namespace TextoCFe
{

QString decodificaDocumento(const QByteArray& bytes)
{
    if (ehAscii(bytes))
        return QString::fromLatin1(bytes);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.sliced(3));
    const QString declarada = codificacaoDeclarada(bytes);
    if (!declarada.isEmpty() && !ehUtf8(declarada))
        return CodePage::deCp1252(bytes);
    // A stateless decoder over the whole buffer; any invalid sequence sets hasError() and sends
    // the bytes to Windows-1252.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString texto = utf8(bytes);
    if (utf8.hasError())
        return CodePage::deCp1252(bytes);
    return texto;
}

QString ajustaTexto(const QString& valor, const TRegrasTexto& regras)
{
    const QByteArray bytes = CodePage::paraCp1252(valor);
    QString resultado;
    resultado.reserve(bytes.size());
    bool brancoAnterior = false;
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        if (regras.retirarAcentos && b >= 192)
            b = static_cast<unsigned char>(kLetrasSemAcento[b - 192]);
        // A line break is dropped only after the runs of blanks are squeezed: it still
        // separates the blanks before it from those after it.
        if (b == '\r' || b == '\n') {
            brancoAnterior = false;
            continue;
        }
        // With retirarAcentos, codes 0x80 to 0xBF and control characters such as tab become
        // blanks; without it, 0xA0 and above stay.
        const bool mantem = (b >= 0x20 && b <= 0x7E) || (!regras.retirarAcentos && b >= 0xA0);
        if (!mantem)
            b = ' ';
        const bool branco = b == ' ';
        if (branco && brancoAnterior && regras.retirarEspacos)
            continue;
        brancoAnterior = branco;
        // The byte becomes the character with the same code, which matches Windows-1252 for 0xA0
        // to 0xFF. With both rules, "  a\r\n  b " becomes " a", then " b ", giving " a  b ",
        // trimmed to "a  b".
        resultado.append(QChar(char16_t(b)));
    }
    return regras.retirarEspacos ? resultado.trimmed() : resultado;
}

QString ajustaNro(const QString& nro)
{
    // "7" becomes "007" and "12" becomes "012"; "123", "S/N" and "" stay as they are.
    static const QRegularExpression umOuDoisDigitos(QStringLiteral("^[0-9]{1,2}$"));
    if (!umOuDoisDigitos.match(nro).hasMatch())
        return nro;
    return nro.rightJustified(3, u'0');
}

} // namespace TextoCFe
