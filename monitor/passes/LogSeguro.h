#pragma once

#include "monitor/LogMonitor.h"

// The log as the passes use it: a line that cannot be written (a closed output, a window that
// went away) is lost, and the coupon in hand goes on as if it had been written. What the rows
// hold never depends on the operator's view of them. The lost lines are counted, and the next
// line the log takes is preceded by "N linha(s) do log não puderam ser escritas antes desta".
class TLogSeguro final : public ILogMonitor
{
public:
    explicit TLogSeguro(ILogMonitor& aDestino)
        : m_destino(aDestino)
    {
    }

    void doAdicionaLog(const QString& aTexto) override;
    void doLimpaLog() override;
    void doLimpaEAdicionaLog(const QString& aTexto) override;

private:
    template <typename Escrita> void escreve(const Escrita& aEscrita);

    ILogMonitor& m_destino;
};
