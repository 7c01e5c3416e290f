/*
 * Starts the lock helper program named by VORANTIS_AUXILIAR_DE_TRAVA on one file and keeps its
 * first output line as the answer. The helper stays alive, holding whatever it took, until mata or
 * the destructor sends it SIGKILL.
 */
#include "ProcessoComTrava.h"

#include "support/Sinal.h"

#include <csignal>
#include <stdexcept>

ProcessoComTrava::ProcessoComTrava(const QString& aArquivo)
{
    m_processo.start(QStringLiteral(VORANTIS_AUXILIAR_DE_TRAVA), {aArquivo});
    if (!m_processo.waitForStarted(10000))
        throw std::runtime_error("the lock helper did not start");
    // Loops until a whole line is readable or the helper has exited; an exit with no line leaves
    // the answer empty and throws below.
    while (!m_processo.canReadLine() && m_processo.state() == QProcess::Running)
        m_processo.waitForReadyRead(10000);
    m_resposta = QString::fromLatin1(m_processo.readLine()).trimmed();
    if (m_resposta.isEmpty())
        throw std::runtime_error("the lock helper said nothing: " +
                                 m_processo.readAllStandardError().toStdString());
}

ProcessoComTrava::~ProcessoComTrava()
{
    mata();
}

void ProcessoComTrava::mata()
{
    if (sinalizaSeRodando(m_processo, SIGKILL))
        m_processo.waitForFinished(10000);
}
