/*
 * Sends coupon requests to the HTTP front and turns its raw answers into TRespostaDaApi values.
 * posta and le build a request carrying the token's headers, and pede sends it with a deadline of
 * the hold time plus kFolgaMs. For no answer or a 503, aoResponder schedules the same request
 * again after the next pause in kPausas; any other answer, or the last attempt's, goes on.
 * respostaDaApi then sorts that answer into Cupom, Recusa or SemResposta and, for a processed
 * coupon, copies its result fields. The resent request is the copy each callback keeps, so a
 * sale's Idempotency-Key is the same at every attempt.
 */
#include "tools/pdv/ApiDeCupons.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QUrl>
#include <QUuid>

namespace
{

// A held request's answer may come this long after the time it asked the front to wait.
constexpr int kFolgaMs = 10000;

// JSON numbers become integer text, so a numero_cupom sent as 123 reads "123" rather than "123.0"
// or empty. A string passes as it is; null, a missing member or any other kind gives an empty
// string.
QString texto(const QJsonValue& aValor)
{
    if (aValor.isDouble())
        return QString::number(static_cast<qint64>(aValor.toDouble()));
    return aValor.toString();
}

// A missing or non-numeric id gives 0, and any missing text field gives an empty string.
TResultado resultadoDe(const QJsonObject& aCupom)
{
    TResultado r;
    r.id = aCupom.value(QStringLiteral("id")).toInt();
    r.statusCupom = texto(aCupom.value(QStringLiteral("status_cupom")));
    r.numeroCupom = texto(aCupom.value(QStringLiteral("numero_cupom")));
    r.chave = texto(aCupom.value(QStringLiteral("chave")));
    r.serie = texto(aCupom.value(QStringLiteral("numero_serie_sat")));
    r.retorno = texto(aCupom.value(QStringLiteral("codigo_retorno")));
    r.mensagem = texto(aCupom.value(QStringLiteral("mensagem")));
    return r;
}

// Uses the erro member of a JSON body. When the body is not JSON or has no such text, it falls
// back to the body's first 200 bytes with whitespace runs folded to one space, so the message
// stays one line.
QString erroDe(const TResposta& aResposta)
{
    const QString erro =
        QJsonDocument::fromJson(aResposta.corpo).object().value(QStringLiteral("erro")).toString();
    return erro.isEmpty() ? QString::fromUtf8(aResposta.corpo.left(200)).simplified() : erro;
}

TRespostaDaApi recusa(const TResposta& aResposta)
{
    TRespostaDaApi r;
    r.tipo = TRespostaDaApi::Tipo::Recusa;
    r.status = aResposta.status;
    r.mensagem = QStringLiteral("o Vorantis recusou o pedido (HTTP %1): %2")
                     .arg(aResposta.status)
                     .arg(erroDe(aResposta));
    return r;
}

// Status 0 (no answer) or 503 keeps the default tipo SemResposta, and any status but 200 or 201 is
// a Recusa. A 200 or 201 is a Cupom only with a JSON object that has a numeric id.
TRespostaDaApi respostaDaApi(const TDestinoHttp& aDestino, const TResposta& aResposta)
{
    if (aResposta.status == 0 || aResposta.status == 503) {
        TRespostaDaApi r;
        r.status = aResposta.status;
        r.mensagem = aResposta.status == 0
                         ? QStringLiteral("sem resposta do Vorantis em %1: %2")
                               .arg(aDestino.texto(), aResposta.falha)
                         : QStringLiteral("o Vorantis em %1 não pôde atender (HTTP 503): %2")
                               .arg(aDestino.texto(), erroDe(aResposta));
        return r;
    }
    // For example, a 404 ends here as a Recusa carrying its status and the front's erro text.
    if (aResposta.status != 200 && aResposta.status != 201)
        return recusa(aResposta);
    QJsonParseError erro;
    const QJsonDocument json = QJsonDocument::fromJson(aResposta.corpo, &erro);
    const QJsonObject cupom = json.object();
    // A body that parses but is not an object gives an empty object, so it fails the id check as
    // well.
    if (erro.error != QJsonParseError::NoError || !cupom.value(QStringLiteral("id")).isDouble()) {
        TRespostaDaApi r = recusa(aResposta);
        r.mensagem = QStringLiteral("resposta do Vorantis sem o id do cupom (HTTP %1): %2")
                         .arg(aResposta.status)
                         .arg(QString::fromUtf8(aResposta.corpo.left(200)).simplified());
        return r;
    }
    TRespostaDaApi r;
    r.tipo = TRespostaDaApi::Tipo::Cupom;
    r.status = aResposta.status;
    r.id = cupom.value(QStringLiteral("id")).toInt();
    // Only status_processamento "P" counts as processed; any other value leaves resultado at its
    // default.
    r.processado =
        cupom.value(QStringLiteral("status_processamento")).toString() == QStringLiteral("P");
    if (r.processado)
        r.resultado = resultadoDe(cupom);
    return r;
}

// The front's hold in seconds; for example, 30 gives "esperar=30".
QByteArray esperar(int aSegundos)
{
    return "esperar=" + QByteArray::number(aSegundos);
}

} // namespace

// The key is a UUID without braces after a fixed prefix. posta places it in the request it keeps,
// so each retry of that sale repeats it.
QByteArray novaChaveDeIdempotencia()
{
    return "vorantis-pdv-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
}

TApiDeCupons::TApiDeCupons(TDestinoHttp aDestino, QByteArray aToken, QObject* aPai)
    : QObject(aPai)
    , m_conexao(std::move(aDestino), this)
    , m_token(std::move(aToken))
{
}

TRequisicao TApiDeCupons::requisicao(const QByteArray& aMetodo, const QByteArray& aCaminho) const
{
    TRequisicao r;
    r.metodo = aMetodo;
    r.caminho = aCaminho;
    // Every request carries the bearer token; only posta adds Content-Type and the key.
    r.cabecalhos = {{"Authorization", "Bearer " + m_token}, {"Accept", "application/json"}};
    return r;
}

void TApiDeCupons::posta(const TPedido& aPedido, const QByteArray& aChave, int aEsperarS,
                         Resposta aResponde)
{
    // Any tipo other than "C" is posted as a sale. A cancellation puts serie before caixa: serie
    // 123, caixa 2, venda "2-7" and 30 s give
    // /v1/cancelamentos?serie=123&caixa=2&venda=2-7&esperar=30.
    const bool cancela = aPedido.tipo == QStringLiteral("C");
    QByteArray caminho =
        cancela ? "/v1/cancelamentos?serie=" + QByteArray::number(aPedido.serie) + "&caixa="
                : QByteArray("/v1/vendas?caixa=");
    // venda is percent-encoded, so an & or a space in the sale number cannot split the query.
    caminho += QByteArray::number(aPedido.caixa) +
               "&venda=" + QUrl::toPercentEncoding(aPedido.venda) + '&' + esperar(aEsperarS);
    TRequisicao r = requisicao("POST", caminho);
    r.cabecalhos.emplaceBack("Content-Type", "application/xml; charset=utf-8");
    r.cabecalhos.emplaceBack("Idempotency-Key", aChave);
    r.corpo = aPedido.documento.toUtf8();
    pede(r, aEsperarS, 0, [this, aResponde = std::move(aResponde)](const TResposta& aResposta) {
        aResponde(respostaDaApi(destino(), aResposta));
    });
}

void TApiDeCupons::le(qint32 aId, int aEsperarS, Resposta aResponde)
{
    pede(requisicao("GET", "/v1/cupons/" + QByteArray::number(aId) + '?' + esperar(aEsperarS)),
         aEsperarS, 0, [this, aResponde = std::move(aResponde)](const TResposta& aResposta) {
             aResponde(respostaDaApi(destino(), aResposta));
         });
}

void TApiDeCupons::verificaAcesso(std::function<void(const QString&)> aResponde)
{
    // Coupon 0 is read with no hold. A 404 means the token passed the check. Any other status
    // gives respostaDaApi's message, which is empty for a Cupom answer.
    pede(requisicao("GET", "/v1/cupons/0"), 0, 0,
         [this, aResponde = std::move(aResponde)](const TResposta& aResposta) {
             if (aResposta.status == 404)
                 aResponde({});
             else
                 aResponde(respostaDaApi(destino(), aResposta).mensagem);
         });
}

void TApiDeCupons::pede(const TRequisicao& aRequisicao, int aEsperarS, size_t aTentativa,
                        Entrega aEntrega)
{
    // The deadline covers the hold plus kFolgaMs: esperar 30 gives 40000 ms, and esperar 0 gives
    // 10000 ms. The lambda keeps its own copies of the request and aEntrega for a resend.
    m_conexao.envia(aRequisicao, aEsperarS * 1000 + kFolgaMs,
                    [=, this](const TResposta& aResposta) {
                        aoResponder(aRequisicao, aEsperarS, aTentativa, aEntrega, aResposta);
                    });
}

void TApiDeCupons::aoResponder(const TRequisicao& aRequisicao, int aEsperarS, size_t aTentativa,
                               const Entrega& aEntrega, const TResposta& aResposta)
{
    // Only no answer (0) or a 503 is retried. kPausas has four pauses, so a request gets at most
    // five attempts.
    const bool deNovo = aResposta.status == 0 || aResposta.status == 503;
    if (!deNovo || aTentativa >= kPausas.size()) {
        TResposta ultima = aResposta;
        // Five attempts with no answer end with falha reading "... (5 tentativas)". A final 503 is
        // delivered as it came.
        if (deNovo && ultima.status == 0)
            ultima.falha += QStringLiteral(" (%1 tentativas)").arg(aTentativa + 1);
        aEntrega(ultima);
        return;
    }
    // The pause grows with the attempt: 200 ms before the second, then 500, 1000 and 2000. With
    // this as context, Qt drops the pending resend if the object is destroyed first.
    QTimer::singleShot(kPausas[aTentativa], this,
                       [=, this] { pede(aRequisicao, aEsperarS, aTentativa + 1, aEntrega); });
}
