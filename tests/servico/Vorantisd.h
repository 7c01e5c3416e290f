#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

// The headless service as a real process, started in the given working directory with the given
// base folder (--pasta-base).
class Vorantisd final
{
public:
    Vorantisd(const QString& aTrabalho, const QString& aPastaBase);
    ~Vorantisd();
    Vorantisd(const Vorantisd&) = delete;
    Vorantisd& operator=(const Vorantisd&) = delete;

    // Reads what the service wrote until the condition holds or the time runs out; returns the
    // condition's last value.
    bool esperaAte(const std::function<bool()>& aCondicao, int aMs = 30000);
    bool esperaLinha(const QString& aLinha, int aMs = 30000);

    // The lines written on standard output and standard error so far; the queue's wake-up's
    // lines, which come at no fixed place among the passes' lines, are set apart.
    const QStringList& saida() const { return m_saida; }
    const QStringList& avisosDaFila() const { return m_avisosDaFila; }
    const QStringList& erros() const { return m_erros; }

    // Waits for the process to end by itself and reads what it wrote; false when it is still
    // running when the time runs out.
    bool terminaSozinho(int aMs = 10000);
    // Sends the signal and waits for the process to end; false when it did not end in time.
    bool encerra(int aSinal, int aMs = 30000);
    QProcess::ExitStatus comoTerminou() const { return m_processo.exitStatus(); }
    int codigoDeSaida() const { return m_processo.exitCode(); }

private:
    void le();

    QProcess m_processo;
    QByteArray m_restoSaida;
    QByteArray m_restoErros;
    QStringList m_saida;
    QStringList m_avisosDaFila;
    QStringList m_erros;
};

// Whether the lines hold the expected ones one after the other, starting anywhere.
bool contemEmSequencia(const QStringList& aLinhas, const QStringList& aSequencia);
