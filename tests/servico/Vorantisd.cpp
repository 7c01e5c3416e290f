/*
 * Runs vorantisd as a child process and collects its output line by line. le drains both pipes,
 * keeping a partial last line in a buffer until its newline arrives, and sets announcement lines
 * apart from the rest. esperaAte calls le in a loop of waits of up to 100 ms until a condition
 * holds, the deadline passes or the process ends. The ending methods call le once more, so the
 * last lines are kept. The destructor kills a service that is still running.
 */
#include "Vorantisd.h"

#include "support/AvisosDaFila.h"
#include "support/Sinal.h"

#include <QDeadlineTimer>
#include <stdexcept>

namespace
{

void separaLinhas(QByteArray& aResto, const QByteArray& aNovos, QStringList& aLinhas)
{
    aResto += aNovos;
    qsizetype fim;
    // Example: remainder "ab" with new bytes "c\nde" yields the line "abc" and leaves "de" waiting
    // for its newline.
    while ((fim = aResto.indexOf('\n')) >= 0) {
        aLinhas << QString::fromUtf8(aResto.left(fim));
        aResto.remove(0, fim + 1);
    }
}

} // namespace

Vorantisd::Vorantisd(const QString& aTrabalho, const QString& aPastaBase)
{
    m_processo.setWorkingDirectory(aTrabalho);
    m_processo.start(QStringLiteral(VORANTISD_EXECUTAVEL),
                     {QStringLiteral("--pasta-base"), aPastaBase});
    // A service that cannot start throws, so the test fails at construction rather than waiting on
    // an absent process.
    if (!m_processo.waitForStarted(10000))
        throw std::runtime_error("vorantisd did not start: " +
                                 m_processo.errorString().toStdString());
}

Vorantisd::~Vorantisd()
{
    if (m_processo.state() != QProcess::NotRunning) {
        m_processo.kill();
        m_processo.waitForFinished(10000);
    }
}

void Vorantisd::le()
{
    QStringList linhas;
    separaLinhas(m_restoSaida, m_processo.readAllStandardOutput(), linhas);
    const AvisosDaFila::TSeparadas separadas = AvisosDaFila::separa(linhas);
    m_saida << separadas.outras;
    m_avisosDaFila << separadas.avisos;
    separaLinhas(m_restoErros, m_processo.readAllStandardError(), m_erros);
}

bool Vorantisd::esperaAte(const std::function<bool()>& aCondicao, int aMs)
{
    const QDeadlineTimer prazo(aMs);
    for (;;) {
        le();
        if (aCondicao())
            return true;
        // On timeout or on the process's end, the condition is evaluated once more, so output read
        // in this pass still counts.
        if (prazo.hasExpired() || m_processo.state() == QProcess::NotRunning)
            return aCondicao();
        m_processo.waitForReadyRead(100);
    }
}

bool Vorantisd::esperaLinha(const QString& aLinha, int aMs)
{
    return esperaAte([&] { return m_saida.contains(aLinha); }, aMs);
}

bool Vorantisd::terminaSozinho(int aMs)
{
    const bool terminou =
        m_processo.waitForFinished(aMs) || m_processo.state() == QProcess::NotRunning;
    le();
    return terminou;
}

bool Vorantisd::encerra(int aSinal, int aMs)
{
    sinalizaSeRodando(m_processo, aSinal);
    const bool terminou = m_processo.waitForFinished(aMs);
    le();
    return terminou;
}

bool contemEmSequencia(const QStringList& aLinhas, const QStringList& aSequencia)
{
    // Slides a window of the sequence's size over the lines. An empty sequence matches at offset
    // 0, and one longer than the lines never enters the loop.
    for (qsizetype inicio = 0; inicio + aSequencia.size() <= aLinhas.size(); ++inicio) {
        if (aLinhas.mid(inicio, aSequencia.size()) == aSequencia)
            return true;
    }
    return false;
}
