#include "http/EsperaDeCupons.h"

#include "common/Erro.h"
#include "data/EventosFb.h"
#include "http/EventosHttp.h"
#include "http/RespostaHttp.h"

#include <QTimer>

TEsperaDeCupons::TEsperaDeCupons(TCuponsHttp& aCupons)
    : m_cupons(aCupons)
{
}

TEsperaDeCupons::~TEsperaDeCupons()
{
    // No delivery may reach this object once it starts to go.
    m_eventos.reset();
}

void TEsperaDeCupons::registraEventos()
{
    if (m_eventos && m_eventos->registrado())
        return;
    m_eventos = EventosHttp::ouve(this, QList<QByteArray>{QByteArrayLiteral("VORANTIS_PROCESSADO")},
                                  [this] { aoChegarEvento(); });
}

void TEsperaDeCupons::espera(qint32 aId, bool aComXml, int aPrazoMs,
                             QHttpServerResponder& aResponder, Resposta aResponde)
{
    // The interest is registered before the row is read, so a result committed after the read
    // is announced.
    registraEventos();
    const auto cupom = m_cupons.le(aId, aComXml);
    if (!cupom || cupom->processado() || aPrazoMs <= 0) {
        aResponde(std::move(aResponder), cupom);
        return;
    }
    const quint64 numero = ++m_proxima;
    QPointer<QTcpSocket> socket = aResponder.socket();
    m_esperas.push_back(
        {numero, aId, aComXml, socket, std::move(aResponder), std::move(aResponde)});
    // A coarse timer may fire up to 5% early, ending a wait before the time the client asked.
    QTimer::singleShot(aPrazoMs, Qt::PreciseTimer, this, [this, numero] { venceu(numero); });
}

bool TEsperaDeCupons::tentaResponder(Espera& aEspera, bool aMesmoAssim)
{
    if (!aEspera.socket)
        return true;
    const auto cupom = m_cupons.le(aEspera.id, aEspera.comXml);
    if (cupom && !cupom->processado() && !aMesmoAssim)
        return false;
    aEspera.responde(std::move(aEspera.responder), cupom);
    return true;
}

void TEsperaDeCupons::aoChegarEvento()
{
    if (!m_eventos)
        return;
    try {
        if (!m_eventos->renova())
            return;
    } catch (const std::exception&) {
        m_eventos.reset();
    }
    // One look at every waiting id first: only the coupons that ended are read whole.
    QList<qint32> ids;
    for (const Espera& espera : m_esperas)
        if (espera.socket)
            ids << espera.id;
    QSet<qint32> prontos;
    try {
        prontos = m_cupons.processados(ids);
    } catch (const std::exception&) {
        return;
    }
    for (auto it = m_esperas.begin(); it != m_esperas.end();) {
        bool respondida = !it->socket;
        try {
            if (!respondida && prontos.contains(it->id))
                respondida = tentaResponder(*it, false);
        } catch (const std::exception&) {
            respondida = false;
        }
        it = respondida ? m_esperas.erase(it) : std::next(it);
    }
}

void TEsperaDeCupons::venceu(quint64 aNumero)
{
    for (auto it = m_esperas.begin(); it != m_esperas.end(); ++it) {
        if (it->numero != aNumero)
            continue;
        try {
            tentaResponder(*it, true);
        } catch (const std::exception& e) {
            if (it->socket)
                RespostaHttp::erro(it->responder,
                                   QHttpServerResponder::StatusCode::ServiceUnavailable,
                                   mensagemDe(e));
        }
        m_esperas.erase(it);
        return;
    }
}
