#pragma once

#include "monitor/LogMonitor.h"

#include <QString>
#include <QStringList>
#include <mutex>

// The log of one worker of the parallel pool. Every line is prefixed with the worker's device,
// "[900004019] Autorizando Venda 12 ...", and kept until entrega(), which hands the lines kept so
// far to the shared log as one block under the pool's mutex, so that the lines of one sale stay
// together and the shared log is written by one thread at a time. A worker never empties the
// shared log: emptying it is ignored.
class TLogDoTrabalhador final : public ILogMonitor
{
public:
    TLogDoTrabalhador(ILogMonitor& aDestino, std::mutex& aVez, const QString& aNumeroSerie);

    void doAdicionaLog(const QString& aTexto) override;
    void doLimpaLog() override {}
    void doLimpaEAdicionaLog(const QString& aTexto) override { doAdicionaLog(aTexto); }

    // A failure of the shared log reaches the caller; the block is dropped either way.
    void entrega();

private:
    ILogMonitor& m_destino;
    std::mutex& m_vez;
    QString m_prefixo;
    QStringList m_bloco;
};
