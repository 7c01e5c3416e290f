/*
 * Builds every answer of the front and writes it through one helper that also counts the status
 * sent. JSON bodies are compact, and every kind of answer sets its own Content-Type. All but the
 * 401 error are marked no-store or no-cache. Errors share one shape: an object whose single key
 * erro holds the message.
 */
#include "http/RespostaHttp.h"

#include "http/ContagemHttp.h"

#include <QJsonDocument>

namespace
{

const QByteArray kJson = QByteArrayLiteral("application/json; charset=utf-8");

void escreve(QHttpServerResponder& aResponder, const QByteArray& aCorpo,
             QHttpServerResponder::HeaderList aCabecalhos, RespostaHttp::Status aStatus)
{
    // The count is taken after the write, under the status number, e.g. 404 for Status::NotFound.
    // Every function below writes through here, so no answer goes uncounted.
    aResponder.write(aCorpo, aCabecalhos, aStatus);
    TContagemHttp::doProcesso().resposta(static_cast<int>(aStatus));
}

} // namespace

void RespostaHttp::json(QHttpServerResponder& aResponder, const QJsonObject& aCorpo, Status aStatus)
{
    escreve(aResponder, QJsonDocument(aCorpo).toJson(QJsonDocument::Compact),
            {{"Content-Type", kJson}, {"Cache-Control", "no-store"}}, aStatus);
}

void RespostaHttp::json(QHttpServerResponder& aResponder, const QJsonArray& aCorpo, Status aStatus)
{
    escreve(aResponder, QJsonDocument(aCorpo).toJson(QJsonDocument::Compact),
            {{"Content-Type", kJson}, {"Cache-Control", "no-store"}}, aStatus);
}

void RespostaHttp::erro(QHttpServerResponder& aResponder, Status aStatus, const QString& aMensagem)
{
    const QByteArray corpo = QJsonDocument(QJsonObject{{QStringLiteral("erro"), aMensagem}})
                                 .toJson(QJsonDocument::Compact);
    // A 401 carries WWW-Authenticate: Bearer to name the scheme the client must use, in place of
    // the Cache-Control header the other errors get.
    if (aStatus == Status::Unauthorized) {
        escreve(aResponder, corpo, {{"Content-Type", kJson}, {"WWW-Authenticate", "Bearer"}},
                aStatus);
        return;
    }
    escreve(aResponder, corpo, {{"Content-Type", kJson}, {"Cache-Control", "no-store"}}, aStatus);
}

void RespostaHttp::texto(QHttpServerResponder& aResponder, const QByteArray& aCorpo,
                         const QByteArray& aTipoDoConteudo)
{
    escreve(aResponder, aCorpo, {{"Content-Type", aTipoDoConteudo}, {"Cache-Control", "no-store"}},
            Status::Ok);
}

void RespostaHttp::html(QHttpServerResponder& aResponder, const QByteArray& aCorpo,
                        const QByteArray& aPoliticaDeConteudo)
{
    escreve(aResponder, aCorpo,
            {{"Content-Type", "text/html; charset=utf-8"},
             {"Cache-Control", "no-cache"},
             {"Content-Security-Policy", aPoliticaDeConteudo},
             {"Referrer-Policy", "no-referrer"},
             {"X-Content-Type-Options", "nosniff"}},
            Status::Ok);
}
