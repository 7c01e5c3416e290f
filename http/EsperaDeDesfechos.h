#pragma once

#include "http/EstadoDoPool.h"
#include "http/MarcasDosCupons.h"

#include <QHttpServerResponder>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <list>
#include <memory>

class TEventosFb;

// GET /v1/desfechos: the latest outcomes, and requests that wait for the next one: until a coupon
// above the client's highest ID ends or starts waiting, or the list differs from the one the
// client has (its signature), which a coupon of a lower ID that ends late changes. While anyone
// asks (a wait is open, or a request came in the last kInteresseMs), each VORANTIS_PROCESSADO or
// VORANTIS_FILA that the database announces, on an attachment of its own, is followed by one
// read of the list and of the coupons that started waiting, so that the front knows when each
// coupon entered the queue and when it ended (TMarcasDosCupons); every open wait is then
// answered or left as it is by that one read.
class TEsperaDeDesfechos final : public QObject
{
public:
    static constexpr int kInteresseMs = 30000;

    explicit TEsperaDeDesfechos(TEstadoDoPool& aPool);
    ~TEsperaDeDesfechos() override;

    // The front queued coupon aId.
    void enfileirado(qint32 aId);

    // Answers the request at once or holds aResponder until the list changes or the time runs
    // out. Raises what reading raises before it answers (the responder is then left to the
    // caller).
    void atende(const QUrlQuery& aConsulta, int aEsperaMaxima, QHttpServerResponder& aResponder);

    qsizetype emEspera() const { return static_cast<qsizetype>(m_esperas.size()); }

private:
    struct Leitura {
        QList<TDesfechoHttp> desfechos;
        // The highest ID the front knows among the processed and the waiting coupons.
        qint32 ultimoId = 0;
        // Tells one list from another (the IDs it holds, in order).
        QString assinatura;
    };
    struct Espera {
        quint64 numero;
        qint32 depois;
        QString assinatura;
        QPointer<QTcpSocket> socket;
        QHttpServerResponder responder;
    };

    void registraEventos();
    void aoChegarEvento();
    void venceu(quint64 aNumero);
    bool interessado() const;
    Leitura le();
    void responde(QHttpServerResponder& aResponder, const Leitura& aLeitura);

    TEstadoDoPool& m_pool;
    TMarcasDosCupons m_marcas{TEstadoDoPool::kDesfechos};
    std::unique_ptr<TEventosFb> m_eventos;
    // Every announcement since the last read was followed by a read.
    bool m_seguindo = false;
    qint32 m_maiorEmEspera = 0;
    qint64 m_ultimoPedidoMs = 0;
    std::list<Espera> m_esperas;
    quint64 m_proxima = 0;
};
