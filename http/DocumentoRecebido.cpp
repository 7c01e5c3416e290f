/*
 * Checks a request body in three steps and stops at the first that fails. The content type must be
 * XML with no charset other than UTF-8 (415). The bytes must decode as UTF-8 and parse as XML to
 * the end (400). Every character must fit Windows-1252 (422). The result is either the decoded
 * text or a TRecusaDoDocumento carrying that status and a message.
 */
#include "http/DocumentoRecebido.h"

#include "common/CodePage.h"

#include <QStringDecoder>
#include <QXmlStreamReader>

namespace
{

bool tipoAceito(const QByteArray& aTipoDoConteudo)
{
    // Lower-casing makes the media type and charset checks case-blind. For example,
    // "Application/XML; Charset=UTF-8" becomes "application/xml" and "charset=utf-8" and is
    // accepted. An empty header leaves an empty first part and is refused.
    const QList<QByteArray> partes = aTipoDoConteudo.toLower().split(';');
    const QByteArray tipo = partes.first().trimmed();
    if (tipo != "application/xml" && tipo != "text/xml")
        return false;
    // The parameters are the parts after the first. Having no charset is accepted; only a charset
    // other than utf-8, quoted or bare, refuses the type.
    for (qsizetype i = 1; i < partes.size(); ++i) {
        const QByteArray parametro = partes[i].trimmed();
        if (parametro.startsWith("charset=") && parametro != "charset=utf-8" &&
            parametro != "charset=\"utf-8\"")
            return false;
    }
    return true;
}

QString erroDeXml(const QString& aDocumento)
{
    // The reader is driven to the end only to learn whether the text is well-formed. The first
    // error stops it, and its position is reported.
    QXmlStreamReader leitor(aDocumento);
    while (!leitor.atEnd())
        leitor.readNext();
    if (!leitor.hasError())
        return {};
    return QStringLiteral("o corpo não é um documento XML: %1 (linha %2, coluna %3)")
        .arg(leitor.errorString())
        .arg(leitor.lineNumber())
        .arg(leitor.columnNumber());
}

} // namespace

std::variant<QString, TRecusaDoDocumento> DocumentoRecebido::le(const QByteArray& aTipoDoConteudo,
                                                                const QByteArray& aCorpo)
{
    if (!tipoAceito(aTipoDoConteudo))
        return TRecusaDoDocumento{415, QStringLiteral("o corpo deve ser application/xml em UTF-8, "
                                                      "não \"%1\"")
                                           .arg(QString::fromLatin1(aTipoDoConteudo))};
    // A stateless decoder takes the whole body in one call. Invalid bytes would otherwise turn
    // silently into replacement characters, so hasError is checked right after.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString documento = utf8.decode(aCorpo);
    if (utf8.hasError())
        return TRecusaDoDocumento{400, QStringLiteral("o corpo não é UTF-8 válido")};
    if (const QString erro = erroDeXml(documento); !erro.isEmpty())
        return TRecusaDoDocumento{400, erro};
    qsizetype posicao = 0;
    // The position counts code points from 1, so a character outside the BMP counts once. For
    // example, "<a>✓</a>" is refused as "U+2713 (o 5º ...)"; the hex is zero-padded to at least
    // four digits.
    for (const char32_t c : QStringView(documento).toUcs4()) {
        ++posicao;
        if (!CodePage::representa(c))
            return TRecusaDoDocumento{
                422, QStringLiteral("o caractere U+%1 (o %2º do documento) não cabe em "
                                    "Windows-1252")
                         .arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'))
                         .arg(posicao)};
    }
    return documento;
}
