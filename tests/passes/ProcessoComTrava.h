#pragma once

#include <QProcess>
#include <QString>

// Another process that tries to take the monitor lock of a file and, when it gets it, holds it
// until it is killed.
class ProcessoComTrava final
{
public:
    explicit ProcessoComTrava(const QString& aArquivo);
    ~ProcessoComTrava();
    ProcessoComTrava(const ProcessoComTrava&) = delete;
    ProcessoComTrava& operator=(const ProcessoComTrava&) = delete;

    // What the process said: "TRAVADO" when it holds the lock, "OCUPADO" when it was taken.
    const QString& resposta() const { return m_resposta; }
    // Ends the process with SIGKILL, as a crash would, and waits for it to be gone.
    void mata();

private:
    QProcess m_processo;
    QString m_resposta;
};
