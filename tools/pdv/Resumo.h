#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <mutex>

// The outcome of one sale of a load run.
struct TDesfecho {
    // "F", "E", "tempo esgotado" or "falha" (the station could not insert or read).
    QString status;
    QString mensagem;
    double latenciaMs = 0;
};

// Collects the outcomes of a load run from every station and prints the summary: sales per
// second, insert-to-result latency (p50, p95, p99, max), outcomes by status and by message.
class TResumo final
{
public:
    void registra(const TDesfecho& aDesfecho);

    int concluidas() const;
    QList<double> latencias() const;

    // Nearest-rank percentile of the latencies of the sales that got a result; 0 when none did.
    static double percentil(QList<double> aValores, double aFracao);

    QString texto(int aPedidas, double aSegundos) const;

private:
    mutable std::mutex m_trava;
    QList<double> m_latencias;
    QMap<QString, int> m_porStatus;
    QMap<QString, int> m_porMensagem;
    int m_total = 0;
};
