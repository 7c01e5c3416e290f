#pragma once

#include <QElapsedTimer>

// How long a sales pass goes on taking the sales queued while it runs: one monitoring interval
// ([CONFIGURACAO] INTERVALO_MONITORAMENTO, 3 s when missing, at least 1 s) from its start, so
// that a stream of sales never keeps the cancellations and the recovery waiting longer.
class TDuracaoDoPasse final
{
public:
    TDuracaoDoPasse();

    // Whether new sales may still join the pass.
    bool aceitaMais() const;

private:
    QElapsedTimer m_desdeOInicio;
    qint64 m_limiteMs;
};
