#include "sat/modulo/TextoOitoBits.h"

#include "common/CodePage.h"
#include "common/Erro.h"

#include <QList>

using namespace Qt::StringLiterals;

namespace TextoOitoBits
{

namespace
{

[[noreturn]] void recusaCaractere(const QString& aXML)
{
    qsizetype posicao = 0;
    int linha = 1;
    for (const uint codigo : aXML.toUcs4()) {
        const char32_t c = codigo;
        ++posicao;
        const QString letra = QString::fromUcs4(&c, 1);
        if (CodePage::deCp1252(CodePage::paraCp1252(letra)) != letra)
            throw EVorantis(
                u"O documento contém o caractere \"%1\" (U+%2) na linha %3, que a "
                u"página de código Windows-1252 não representa"_s.arg(letra)
                    .arg(QString::number(quint32(c), 16).toUpper().rightJustified(4, u'0'))
                    .arg(linha));
        if (c == U'\n')
            ++linha;
    }
    throw EVorantis(u"O documento contém caracteres que a página de código Windows-1252 não "
                    u"representa"_s);
}

} // namespace

QByteArray documentoParaModelo(const QString& aXML)
{
    QByteArray oitoBits = CodePage::paraCp1252(aXML);
    // Only a character that did not survive the trip changes the text back.
    if (CodePage::deCp1252(oitoBits) != aXML)
        recusaCaractere(aXML);
    return oitoBits;
}

} // namespace TextoOitoBits
