#pragma once

#include "http/CuponsHttp.h"

#include <QHttpServerResponder>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <functional>
#include <list>
#include <memory>
#include <optional>

class TEventosFb;

// The long polls: requests that wait for their coupon to be processed. They hold no thread and
// read nothing while they wait; VORANTIS_PROCESSADO, on an attachment of its own, makes each
// waiting coupon be read again, and a request whose time runs out is answered with the coupon
// as it is then.
class TEsperaDeCupons final : public QObject
{
public:
    // Null when the coupon is gone.
    using Resposta = std::function<void(QHttpServerResponder&&, const std::optional<TCupomHttp>&)>;

    explicit TEsperaDeCupons(TCuponsHttp& aCupons);
    ~TEsperaDeCupons() override;

    // Answers with aResponde once coupon aId is processed or aPrazoMs has passed. Raises what
    // reading the coupon raises (the responder is then left to the caller).
    void espera(qint32 aId, bool aComXml, int aPrazoMs, QHttpServerResponder& aResponder,
                Resposta aResponde);

    qsizetype emEspera() const { return static_cast<qsizetype>(m_esperas.size()); }

private:
    struct Espera {
        quint64 numero;
        qint32 id;
        bool comXml;
        QPointer<QTcpSocket> socket;
        QHttpServerResponder responder;
        Resposta responde;
    };

    void registraEventos();
    void aoChegarEvento();
    void venceu(quint64 aNumero);
    // Reads the coupon again; answers and forgets the wait when it is processed (or aMesmoAssim).
    bool tentaResponder(Espera& aEspera, bool aMesmoAssim);

    TCuponsHttp& m_cupons;
    std::unique_ptr<TEventosFb> m_eventos;
    std::list<Espera> m_esperas;
    quint64 m_proxima = 0;
};
