#include "sat/modulo/TextoOitoBits.h"

#include "common/CodePage.h"
#include "common/Erro.h"
#include "sat/cfe/TextoCFe.h"

#include <QList>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace TextoOitoBits
{

namespace
{

[[noreturn]] void recusa(char32_t c, qint64 linha)
{
    throw EVorantis(u"O documento contém o caractere \"%1\" (U+%2) na linha %3, que a "
                    u"página de código Windows-1252 não representa"_s.arg(QString::fromUcs4(&c, 1))
                        .arg(QString::number(quint32(c), 16).toUpper().rightJustified(4, u'0'))
                        .arg(linha));
}

[[noreturn]] void recusaCaractere(const QString& aXML)
{
    int linha = 1;
    for (const uint codigo : aXML.toUcs4()) {
        const char32_t c = codigo;
        if (!CodePage::representa(c))
            recusa(c, linha);
        if (c == U'\n')
            ++linha;
    }
    throw EVorantis(u"O documento contém caracteres que a página de código Windows-1252 não "
                    u"representa"_s);
}

void confere(QStringView texto, qint64 linha)
{
    for (const uint codigo : texto.toUcs4()) {
        if (!CodePage::representa(codigo))
            recusa(codigo, linha);
    }
}

// The text as the document models will read it: character references resolved and the bytes
// decoded as the document declares them. A document the reader cannot parse is left to the
// models, which say why.
void confereTextoLido(const QByteArray& oitoBits, const QString& aXML)
{
    const QString lido = TextoCFe::decodificaDocumento(oitoBits);
    // Read as the text it came from and without character references, the document holds no
    // character the check above did not see.
    if (lido == aXML && !oitoBits.contains("&#"))
        return;
    QXmlStreamReader xml(lido);
    while (!xml.atEnd() && !xml.hasError()) {
        xml.readNext();
        if (xml.isCharacters()) {
            confere(xml.text(), xml.lineNumber());
        } else if (xml.isStartElement()) {
            for (const QXmlStreamAttribute& atributo : xml.attributes())
                confere(atributo.value(), xml.lineNumber());
        }
    }
}

} // namespace

QByteArray documentoParaModelo(const QString& aXML)
{
    QByteArray oitoBits = CodePage::paraCp1252(aXML);
    // Only a character that did not survive the trip changes the text back.
    if (CodePage::deCp1252(oitoBits) != aXML)
        recusaCaractere(aXML);
    confereTextoLido(oitoBits, aXML);
    return oitoBits;
}

} // namespace TextoOitoBits
