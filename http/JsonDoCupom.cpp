/*
 * Turns a coupon read for the API into a JSON object with snake_case keys and writes every null
 * column as JSON null. The authorized XML is added only when asked for.
 */
#include "http/JsonDoCupom.h"

#include "http/CuponsHttp.h"

#include <QJsonValue>

namespace
{

QJsonValue valor(const QVariant& aValor)
{
    // A null QVariant gives an explicit JSON null, so each key is present even when its column is
    // null.
    return aValor.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue::fromVariant(aValor);
}

} // namespace

QJsonObject jsonDoCupom(const TCupomHttp& aCupom, bool aComXml)
{
    QJsonObject json{{QStringLiteral("id"), aCupom.id},
                     {QStringLiteral("tipo"), valor(aCupom.tipo)},
                     {QStringLiteral("status_processamento"), valor(aCupom.statusProcessamento)},
                     {QStringLiteral("status_cupom"), valor(aCupom.statusCupom)},
                     {QStringLiteral("numero_cupom"), valor(aCupom.numeroCupom)},
                     {QStringLiteral("chave"), valor(aCupom.chave)},
                     {QStringLiteral("numero_serie_sat"), valor(aCupom.numeroSerieSat)},
                     {QStringLiteral("codigo_retorno"), valor(aCupom.codigoRetorno)},
                     {QStringLiteral("mensagem"), valor(aCupom.mensagem)},
                     {QStringLiteral("tentativas"), valor(aCupom.tentativas)}};
    // Without aComXml the key is left out entirely rather than set to null.
    if (aComXml)
        json.insert(QStringLiteral("xml_autorizado"), valor(aCupom.xmlAutorizado));
    return json;
}
