#pragma once

#include <QHttpServerResponder>
#include <QJsonObject>
#include <QString>

// The answers of the API: JSON in UTF-8, an error as {"erro": "..."}.
namespace RespostaHttp
{

using Status = QHttpServerResponder::StatusCode;

void json(QHttpServerResponder& aResponder, const QJsonObject& aCorpo, Status aStatus = Status::Ok);
void erro(QHttpServerResponder& aResponder, Status aStatus, const QString& aMensagem);

} // namespace RespostaHttp
