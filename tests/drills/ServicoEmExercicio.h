#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// vorantisd as a real process for the drills: in a working folder and with a base folder of its
// own (--pasta-base), killed and started again at will.
class ServicoEmExercicio final
{
public:
    enum class Saida {
        Lida,      // its standard output is read by the test
        SemLeitor, // its standard output is a pipe whose reader is gone: every write fails
    };

    ServicoEmExercicio(const QString& aTrabalho, const QString& aPastaBase,
                       Saida aSaida = Saida::Lida);
    ~ServicoEmExercicio();
    ServicoEmExercicio(const ServicoEmExercicio&) = delete;
    ServicoEmExercicio& operator=(const ServicoEmExercicio&) = delete;

    // Reads the output until the condition holds, the process ends or the time runs out.
    bool esperaAte(const std::function<bool()>& aCondicao, int aMs);
    // Serves the output for that long (a process that ended stops the wait).
    void aguarda(int aMs);

    void mata();
    // SIGTERM, then waits for the end; false when it did not end in time.
    bool encerra(int aMs);
    // As encerra, with SIGTERM to the service's child processes too (its device hosts), as a
    // service manager stopping the unit and Ctrl-C in a terminal do.
    bool encerraComOsFilhos(int aMs);
    // The service's child processes (its device hosts) at this moment.
    QList<qint64> filhos() const;
    bool rodando() const { return m_processo.state() != QProcess::NotRunning; }
    QProcess::ExitStatus comoTerminou() const { return m_processo.exitStatus(); }

    // What the service wrote; the queue's wake-up's lines, which come at no fixed place among the
    // passes' lines, are set apart.
    const QStringList& saida() const { return m_saida; }
    const QStringList& avisosDaFila() const { return m_avisosDaFila; }
    const QStringList& erros() const { return m_erros; }
    QString relato() const;

private:
    void le();

    QProcess m_processo;
    std::unique_ptr<QProcess> m_leitorQueSumiu;
    QByteArray m_restoSaida;
    QByteArray m_restoErros;
    QStringList m_saida;
    QStringList m_avisosDaFila;
    QStringList m_erros;
};
