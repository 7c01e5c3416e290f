/*
 * Signals a QProcess child with POSIX kill only after checking it still runs and has a positive
 * pid.
 */
#include "support/Sinal.h"

#include <csignal>

bool sinalizaSeRodando(QProcess& aFilho, int aSinal)
{
    if (aFilho.state() == QProcess::NotRunning)
        return false;
    const auto pid = static_cast<pid_t>(aFilho.processId());
    return pid > 0 && ::kill(pid, aSinal) == 0;
}
