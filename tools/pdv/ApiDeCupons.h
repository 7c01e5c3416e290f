#pragma once

#include "tools/pdv/ConexaoHttp.h"
#include "tools/pdv/Cupom.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <vector>

// What the front said about one coupon.
struct TRespostaDaApi {
    enum class Tipo {
        // The coupon is there: id, and the result when processado.
        Cupom,
        // The front refused the request (status and its message), or answered nonsense.
        Recusa,
        // No answer after every attempt; mensagem says the last failure.
        SemResposta,
    };
    Tipo tipo = Tipo::SemResposta;
    qint32 id = 0;
    bool processado = false;
    TResultado resultado;
    int status = 0;
    QString mensagem;
};

// The coupon routes of the HTTP front with a pdv token, over one connection. A request that
// gets no whole answer, or a 503 (the front's database out of reach), is sent again after a
// pause that grows at each attempt; a sale or cancellation is sent again with its
// Idempotency-Key, so the front returns the coupon the first attempt made, if it made one,
// instead of inserting another.
class TApiDeCupons final : public QObject
{
public:
    using Resposta = std::function<void(const TRespostaDaApi&)>;

    // The pauses before the second and later attempts.
    static inline const std::vector<std::chrono::milliseconds> kPausas{
        std::chrono::milliseconds(200), std::chrono::milliseconds(500),
        std::chrono::milliseconds(1000), std::chrono::milliseconds(2000)};

    TApiDeCupons(TDestinoHttp aDestino, QByteArray aToken, QObject* aPai = nullptr);

    // POST /v1/vendas or /v1/cancelamentos; aEsperarS > 0 has the front hold the answer until
    // the coupon is processed or that time has passed.
    void posta(const TPedido& aPedido, const QByteArray& aChave, int aEsperarS, Resposta aResponde);
    // GET /v1/cupons/{id}, held the same way.
    void le(qint32 aId, int aEsperarS, Resposta aResponde);
    // Whether the token opens the coupon routes (a read of coupon 0, which the front answers 404
    // only past the token's check); the failure as one line, empty when it does.
    void verificaAcesso(std::function<void(const QString&)> aResponde);

    const TDestinoHttp& destino() const { return m_conexao.destino(); }

private:
    using Entrega = std::function<void(const TResposta&)>;

    // aTentativa counts from 0; aEntrega gets the answer that ends the attempts.
    void pede(const TRequisicao& aRequisicao, int aEsperarS, size_t aTentativa, Entrega aEntrega);
    void aoResponder(const TRequisicao& aRequisicao, int aEsperarS, size_t aTentativa,
                     const Entrega& aEntrega, const TResposta& aResposta);
    TRequisicao requisicao(const QByteArray& aMetodo, const QByteArray& aCaminho) const;

    TConexaoHttp m_conexao;
    QByteArray m_token;
};

// A new key for one sale: no two runs, stations or sales share one.
QByteArray novaChaveDeIdempotencia();
