#include "http/RespostaHttp.h"

#include <QJsonDocument>

void RespostaHttp::json(QHttpServerResponder& aResponder, const QJsonObject& aCorpo, Status aStatus)
{
    aResponder.write(
        QJsonDocument(aCorpo).toJson(QJsonDocument::Compact),
        {{"Content-Type", "application/json; charset=utf-8"}, {"Cache-Control", "no-store"}},
        aStatus);
}

void RespostaHttp::erro(QHttpServerResponder& aResponder, Status aStatus, const QString& aMensagem)
{
    if (aStatus == Status::Unauthorized) {
        aResponder.write(
            QJsonDocument(QJsonObject{{QStringLiteral("erro"), aMensagem}})
                .toJson(QJsonDocument::Compact),
            {{"Content-Type", "application/json; charset=utf-8"}, {"WWW-Authenticate", "Bearer"}},
            aStatus);
        return;
    }
    json(aResponder, QJsonObject{{QStringLiteral("erro"), aMensagem}}, aStatus);
}
