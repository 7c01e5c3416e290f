#pragma once

#include "monitor/LogMonitor.h"

#include <QMutex>
#include <cstdio>

// The log of the headless service: each line of a text becomes one line of the stream, written
// and flushed before the call returns. Emptying the log writes nothing.
class TLogFluxo final : public ILogMonitor
{
public:
    explicit TLogFluxo(std::FILE* aFluxo);

    void doAdicionaLog(const QString& aTexto) override;
    void doLimpaLog() override;
    void doLimpaEAdicionaLog(const QString& aTexto) override;

private:
    QMutex m_trava;
    std::FILE* m_fluxo;
};
