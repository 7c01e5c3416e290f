#include "monitor/passes/LogSeguro.h"

#include "common/Erro.h"

#include <atomic>

namespace
{

// Lines lost since the log last took one, over every pass and worker of the program: the log
// has one destination.
std::atomic<qint64> g_perdidas{0};

} // namespace

template <typename Escrita> void TLogSeguro::escreve(const Escrita& aEscrita)
{
    try {
        if (const qint64 perdidas = g_perdidas.exchange(0); perdidas > 0) {
            try {
                m_destino.doAdicionaLog(
                    QStringLiteral("%1 linha(s) do log não puderam ser escritas antes desta")
                        .arg(perdidas));
            } catch (const EVorantis&) {
                g_perdidas += perdidas;
                throw;
            }
        }
        aEscrita();
    } catch (const EVorantis&) {
        ++g_perdidas;
    }
}

void TLogSeguro::doAdicionaLog(const QString& aTexto)
{
    escreve([&] { m_destino.doAdicionaLog(aTexto); });
}

void TLogSeguro::doLimpaLog()
{
    try {
        m_destino.doLimpaLog();
    } catch (const EVorantis&) {
    }
}

void TLogSeguro::doLimpaEAdicionaLog(const QString& aTexto)
{
    escreve([&] { m_destino.doLimpaEAdicionaLog(aTexto); });
}
