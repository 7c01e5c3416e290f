#pragma once

#include "monitor/CicloMonitor.h"
#include "monitor/DespertadorDaFila.h"
#include "monitor/EtapasDoMonitor.h"

#include <QObject>
#include <cstdio>

// The monitor without a window: the same cycle and passes as the main window, with the log
// written to a stream. A failure that no pass reported for a row goes to the error stream.
class TServicoMonitor final : public QObject
{
    Q_OBJECT

public:
    TServicoMonitor(TEtapasDoMonitor aEtapas, ILogMonitor& aLog, std::FILE* aErros,
                    QObject* aPai = nullptr);

    // Reads the interval from the settings file and starts monitoring; the first pass comes one
    // interval later.
    void inicia();
    // Stops the monitor; `encerrado` comes once the pass or test run in progress has ended.
    void encerra();

    // Writes a failure to the error stream, one line of text per line.
    void reportaFalha(const QString& aMensagem);

    TCicloMonitor& ciclo() { return m_ciclo; }

signals:
    void encerrado();

private:
    TEtapasDoMonitor m_etapas;
    ILogMonitor& m_log;
    std::FILE* m_erros;
    TCicloMonitor m_ciclo;
    TDespertadorDaFila m_despertador;
    bool m_encerrando = false;
};
