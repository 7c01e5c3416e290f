/*
 * Starts, watches and reads the vorantis-pdv client for the service tests. inicia starts it in a
 * folder, terminou polls it without blocking, and conclui waits, kills it on timeout and collects
 * both streams. roda chains these, letting a Vorantisd read its own output during the wait. valor
 * picks one field out of the client's printed lines.
 */
#include "ProcessoDoPdv.h"

#include "Vorantisd.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace ProcessoDoPdv
{

void inicia(QProcess& aPdv, const QString& aPasta, const QStringList& aArgumentos,
            const QProcessEnvironment& aAmbiente)
{
    aPdv.setWorkingDirectory(aPasta);
    aPdv.setProcessEnvironment(aAmbiente);
    aPdv.start(QStringLiteral(VORANTIS_PDV_EXECUTAVEL), aArgumentos);
    // ASSERT_TRUE in a void function returns only from this function; the calling test goes on,
    // with its failure recorded.
    ASSERT_TRUE(aPdv.waitForStarted());
}

bool terminou(QProcess& aPdv)
{
    // waitForFinished(0) serves the process's pending events without blocking; the state check
    // covers a client that ended before this call.
    return aPdv.waitForFinished(0) || aPdv.state() == QProcess::NotRunning;
}

Execucao conclui(QProcess& aPdv, int aMs)
{
    Execucao e;
    if (!aPdv.waitForFinished(aMs)) {
        aPdv.kill();
        aPdv.waitForFinished();
    }
    // A crash or a kill yields -1 rather than an exit code, so it never passes as success.
    e.codigo = aPdv.exitStatus() == QProcess::NormalExit ? aPdv.exitCode() : -1;
    e.saida = QString::fromUtf8(aPdv.readAllStandardOutput());
    e.erros = QString::fromUtf8(aPdv.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    return e;
}

Execucao roda(const QString& aPasta, const QStringList& aArgumentos, Vorantisd* aServico, int aMs,
              const QProcessEnvironment& aAmbiente)
{
    QProcess processo;
    inicia(processo, aPasta, aArgumentos, aAmbiente);
    if (aServico)
        aServico->esperaAte([&] { return terminou(processo); }, aMs);
    // When a service waited first, the client has usually ended and this returns at once;
    // otherwise it waits up to aMs itself.
    return conclui(processo, aMs);
}

QString valor(const QString& aSaida, const QString& aChave)
{
    const auto achado =
        QRegularExpression(u"^%1: (.*)$"_s.arg(aChave), QRegularExpression::MultilineOption)
            .match(aSaida);
    return achado.hasMatch() ? achado.captured(1) : QString();
}

} // namespace ProcessoDoPdv
