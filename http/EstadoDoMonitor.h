#pragma once

#include <QStringList>
#include <atomic>

// What GET /saude tells of the monitor beside the front: whether it monitors and when its last
// pass ended. Written on the monitor's thread, read on the front's.
class TEstadoDoMonitor final
{
public:
    void monitorando(bool aMonitorando);
    void passeTerminou();
    void defineIntervalo(int aSegundos) { m_intervaloMs = qint64(aSegundos) * 1000; }

    // Empty when all is well.
    QStringList motivos() const;

private:
    static qint64 agoraMs();

    std::atomic<bool> m_monitorando{false};
    // When monitoring started or the last pass ended, whichever came last.
    std::atomic<qint64> m_ultimoPasseMs{0};
    std::atomic<qint64> m_intervaloMs{3000};
};
