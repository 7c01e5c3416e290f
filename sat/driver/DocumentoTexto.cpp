/*
 * Looks up the access key and the emission date in the kept bytes with regular expressions, with
 * no XML parsing.
 */
#include "sat/driver/DocumentoTexto.h"

#include <QRegularExpression>

QString TDocumentoTexto::Chave() const
{
    static const QRegularExpression id(
        QStringLiteral(R"(<infCFe\b[^>]*?\bId\s*=\s*["']([^"']*)["'])"));
    const auto achado = id.match(QString::fromUtf8(m_xml));
    if (!achado.hasMatch())
        return {};
    // Example: Id="CFe123" is captured as "CFe123", upper-cased to "CFE123" and left as "123" once
    // "CFE" is removed.
    return achado.captured(1).toUpper().remove(QStringLiteral("CFE"));
}

QDate TDocumentoTexto::DataEmissao() const
{
    static const QRegularExpression dEmi(QStringLiteral(R"(<dEmi>\s*(\d{8})\s*</dEmi>)"));
    const auto achado = dEmi.match(QString::fromUtf8(m_xml));
    if (!achado.hasMatch())
        return {};
    return QDate::fromString(achado.captured(1), QStringLiteral("yyyyMMdd"));
}
