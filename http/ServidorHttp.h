#pragma once

#include "http/ConfiguracaoHttp.h"
#include "http/CuponsHttp.h"
#include "http/EsperaDeCupons.h"
#include "http/EsperaDeDesfechos.h"
#include "http/EstadoDoPool.h"
#include "http/Tokens.h"

#include <QHttpServer>
#include <QObject>
#include <functional>
#include <optional>

class TEstadoDoMonitor;
class TPortaoHttp;

// The API on one thread's event loop: the routes, the tokens, the coupons' statements, the long
// polls and the reads of the pool's state. Lives and dies on the thread that made it
// (TFrenteHttp's).
class TServidorHttp final : public QObject
{
public:
    // The largest body of a sale or cancellation.
    static constexpr qint64 kLimiteDoCorpo = 1500 * 1024;
    // The longest wait a request may ask for, in seconds.
    static constexpr int kEsperaMaxima = 60;

    TServidorHttp(const QString& aArquivoDeTokens, const TEstadoDoMonitor& aEstado);
    ~TServidorHttp() override;

    // Listens where told; returns the port (useful when the settings say 0). Raises EVorantis
    // when the address cannot be bound.
    quint16 escuta(const TEnderecoHttp& aEndereco);

private:
    void defineRotas();
    // The role of the request's bearer token when it allows aExigido; otherwise answers 401 or
    // 403 and returns nothing.
    bool autoriza(const QHttpServerRequest& aPedido, QHttpServerResponder& aResponder,
                  PapelHttp aExigido);
    void postaCupom(const QString& aTipo, const QHttpServerRequest& aPedido,
                    QHttpServerResponder&& aResponder);
    void leCupom(const QString& aId, const QHttpServerRequest& aPedido,
                 QHttpServerResponder&& aResponder);
    void saude(QHttpServerResponder&& aResponder);
    // GET routes that need a reading token and answer what aLe builds from the pool's state.
    void lePool(const QHttpServerRequest& aPedido, QHttpServerResponder&& aResponder,
                const std::function<void(QHttpServerResponder&)>& aLe);
    void metricas(QHttpServerResponder& aResponder);

    QHttpServer m_http;
    TPortaoHttp* m_portao = nullptr;
    TTokens m_tokens;
    TCuponsHttp m_cupons;
    TEsperaDeCupons m_esperas;
    TEstadoDoPool m_pool;
    TEsperaDeDesfechos m_desfechos{m_pool};
    const TEstadoDoMonitor& m_estado;
};
