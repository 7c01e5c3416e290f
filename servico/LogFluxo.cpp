/*
 * Writes log texts as UTF-8 lines to a C stream, one whole text per locked write, and raises
 * EVorantis when the write or the flush fails.
 */
#include "servico/LogFluxo.h"

#include "common/Erro.h"
#include "monitor/TextoDoLog.h"

#include <cerrno>
#include <cstring>

TLogFluxo::TLogFluxo(std::FILE* aFluxo)
    : m_fluxo(aFluxo)
{
}

void TLogFluxo::doAdicionaLog(const QString& aTexto)
{
    // The bytes are built before the mutex is taken, so only the write and flush hold it and texts
    // from different threads never interleave.
    QByteArray bytes;
    for (const QString& linha : linhasDoLog(aTexto))
        bytes += linha.toUtf8() + '\n';
    QMutexLocker trava(&m_trava);
    std::clearerr(m_fluxo);
    const bool escrito = std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()),
                                     m_fluxo) == static_cast<size_t>(bytes.size());
    if (std::fflush(m_fluxo) != 0 || !escrito)
        throw EVorantis(QStringLiteral("Falha ao escrever o log: ") +
                        QString::fromLocal8Bit(std::strerror(errno)));
}

// The stream cannot be emptied, so the combined call below only appends.
void TLogFluxo::doLimpaLog() {}

void TLogFluxo::doLimpaEAdicionaLog(const QString& aTexto)
{
    doAdicionaLog(aTexto);
}
