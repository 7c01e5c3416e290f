#include "http/EstadoDoMonitor.h"

#include <chrono>

qint64 TEstadoDoMonitor::agoraMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TEstadoDoMonitor::monitorando(bool aMonitorando)
{
    if (aMonitorando)
        m_ultimoPasseMs = agoraMs();
    m_monitorando = aMonitorando;
}

void TEstadoDoMonitor::passeTerminou()
{
    m_ultimoPasseMs = agoraMs();
}

QStringList TEstadoDoMonitor::motivos() const
{
    if (!m_monitorando)
        return {QStringLiteral("monitoramento parado")};
    // A pass in progress counts from the end of the one before; a pass that takes three
    // intervals is as much a sign of trouble as none at all.
    if (agoraMs() - m_ultimoPasseMs > 3 * m_intervaloMs)
        return {QStringLiteral("o último passe terminou há mais de 3 intervalos")};
    return {};
}
