/*
 * Keeps a worker's lines with its device prefix and writes them to the shared log as one block.
 */
#include "monitor/passes/LogDoTrabalhador.h"

#include "monitor/TextoDoLog.h"

#include <utility>

TLogDoTrabalhador::TLogDoTrabalhador(ILogMonitor& aDestino, std::mutex& aVez,
                                     const QString& aNumeroSerie)
    : m_destino(aDestino)
    , m_vez(aVez)
    , m_prefixo(QStringLiteral("[%1] ").arg(aNumeroSerie))
{
}

void TLogDoTrabalhador::doAdicionaLog(const QString& aTexto)
{
    for (const QString& linha : linhasDoLog(aTexto))
        m_bloco << m_prefixo + linha;
}

void TLogDoTrabalhador::entrega()
{
    if (m_bloco.isEmpty())
        return;
    // The block is taken out before the lock, so it is dropped even when the shared log throws.
    const QString bloco = std::exchange(m_bloco, {}).join(u'\n');
    const std::lock_guard trava(m_vez);
    m_destino.doAdicionaLog(bloco);
}
