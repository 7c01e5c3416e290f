/*
 * Prepares byte documents for a device library and turns them back into text for the log.
 * documentoParaEnvio trims the bytes with apara and keeps a document that already declares UTF-8
 * as it is. Otherwise it drops a leading "<?xml ... ?>" declaration and re-encodes the rest from
 * Windows-1252 to UTF-8 behind kDeclaracaoUtf8. textoDoDocumento uses the same declaraUtf8 test to
 * choose how to decode.
 */
#include "sat/driver/TextoSat.h"

#include "common/CodePage.h"

#include <QRegularExpression>

namespace TextoSat
{

QByteArray apara(const QByteArray& texto)
{
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    // Every byte at or below 0x20 counts as blank, so tabs, CR, LF and NUL are trimmed along with
    // spaces. The cast keeps bytes above 0x7F from reading as negative and being trimmed too.
    while (inicio < fim && static_cast<unsigned char>(texto[inicio]) <= ' ')
        ++inicio;
    while (fim > inicio && static_cast<unsigned char>(texto[fim - 1]) <= ' ')
        --fim;
    // An input made only of blanks ends with inicio equal to fim and gives an empty array.
    return texto.mid(inicio, fim - inicio);
}

bool declaraUtf8(const QByteArray& documento)
{
    // Only the first 50 bytes are searched, read as Latin-1 so each byte maps to one character; a
    // declaration further in is not seen.
    static const QRegularExpression utf8(QStringLiteral(R"(encoding\s*=\s*["']UTF-8["'])"),
                                         QRegularExpression::CaseInsensitiveOption);
    return utf8.match(QString::fromLatin1(documento.left(50))).hasMatch();
}

bool temDeclaracao(const QByteArray& documento)
{
    const auto abre = documento.indexOf("<?");
    // The search for "?>" starts after "<?", so a lone "<?>" does not count as a declaration.
    return abre >= 0 && documento.indexOf("?>", abre + 2) >= 0;
}

QByteArray documentoParaEnvio(const QByteArray& documento)
{
    QByteArray texto = apara(documento);
    if (declaraUtf8(texto))
        return texto;
    // A declaration of another encoding would otherwise stand behind ours and spoil the XML.
    if (texto.startsWith("<?xml")) {
        // The first "?>" ends the old declaration, and the rest is trimmed again. So "<?xml ...
        // encoding=\"ISO-8859-1\"?>\n<CFe>" becomes the UTF-8 declaration followed directly by
        // "<CFe>".
        const auto fim = texto.indexOf("?>");
        if (fim >= 0)
            texto = apara(texto.mid(fim + 2));
    }
    return kDeclaracaoUtf8 + CodePage::deCp1252(texto).toUtf8();
}

QString textoDoDocumento(const QByteArray& documento)
{
    return declaraUtf8(documento) ? QString::fromUtf8(documento) : CodePage::deCp1252(documento);
}

QString somenteDigitos(const QString& texto)
{
    QString digitos;
    // Only ASCII 0 to 9 are kept, so "12.345-6" gives "123456" and other Unicode digits are
    // dropped.
    for (QChar c : texto) {
        if (c >= u'0' && c <= u'9')
            digitos.append(c);
    }
    return digitos;
}

} // namespace TextoSat
