#pragma once

#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The answers of the API: JSON in UTF-8, an error as {"erro": "..."}. Every answer of the front
// goes through here, which counts it by status (TContagemHttp).
namespace RespostaHttp
{

using Status = QHttpServerResponder::StatusCode;

void json(QHttpServerResponder& aResponder, const QJsonObject& aCorpo, Status aStatus = Status::Ok);
void json(QHttpServerResponder& aResponder, const QJsonArray& aCorpo, Status aStatus = Status::Ok);
void erro(QHttpServerResponder& aResponder, Status aStatus, const QString& aMensagem);
void texto(QHttpServerResponder& aResponder, const QByteArray& aCorpo,
           const QByteArray& aTipoDoConteudo);
// A page of the front's own, allowed only what aPoliticaDeConteudo (Content-Security-Policy) says.
void html(QHttpServerResponder& aResponder, const QByteArray& aCorpo,
          const QByteArray& aPoliticaDeConteudo);

} // namespace RespostaHttp
