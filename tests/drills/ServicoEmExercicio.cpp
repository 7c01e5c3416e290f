/*
 * Runs the service executable as a child process in a given working folder with its own
 * --pasta-base, and gathers its stdout and stderr into lines as the test polls. le drains both
 * pipes. It keeps any unfinished tail in m_restoSaida or m_restoErros until its newline arrives,
 * and sets queue wake-up lines apart through AvisosDaFila::separa. esperaAte, mata and encerra all
 * call le, so lines written just before the end are kept. The destructor kills a service that is
 * still running.
 */
#include "ServicoEmExercicio.h"

#include "support/AvisosDaFila.h"
#include "support/Sinal.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <csignal>
#include <stdexcept>

namespace
{

// Appends the new bytes, then cuts off each complete line. For example, a pending "a" followed by
// "b\nc" yields "ab" and leaves "c" waiting, so a line split over two reads stays whole.
void separaLinhas(QByteArray& aResto, const QByteArray& aNovos, QStringList& aLinhas)
{
    aResto += aNovos;
    qsizetype fim;
    while ((fim = aResto.indexOf('\n')) >= 0) {
        aLinhas << QString::fromUtf8(aResto.left(fim));
        aResto.remove(0, fim + 1);
    }
}

} // namespace

ServicoEmExercicio::ServicoEmExercicio(const QString& aTrabalho, const QString& aPastaBase,
                                       Saida aSaida)
{
    m_processo.setWorkingDirectory(aTrabalho);
    if (aSaida == Saida::SemLeitor) {
        // The reader is a process that ends at once, closing the pipe's reading end.
        m_leitorQueSumiu = std::make_unique<QProcess>();
        m_processo.setStandardOutputProcess(m_leitorQueSumiu.get());
        m_leitorQueSumiu->start(QStringLiteral("true"), QStringList());
        // The reader must be gone before the service starts, so that the service's very first
        // write already meets a pipe with no reading end.
        m_leitorQueSumiu->waitForFinished(10000);
    }
    m_processo.start(QStringLiteral(VORANTISD_EXECUTAVEL),
                     {QStringLiteral("--pasta-base"), aPastaBase});
    if (!m_processo.waitForStarted(10000))
        throw std::runtime_error("vorantisd did not start");
}

ServicoEmExercicio::~ServicoEmExercicio()
{
    if (rodando())
        mata();
}

void ServicoEmExercicio::le()
{
    QStringList linhas;
    separaLinhas(m_restoSaida, m_processo.readAllStandardOutput(), linhas);
    const AvisosDaFila::TSeparadas separadas = AvisosDaFila::separa(linhas);
    m_saida << separadas.outras;
    m_avisosDaFila << separadas.avisos;
    separaLinhas(m_restoErros, m_processo.readAllStandardError(), m_erros);
}

bool ServicoEmExercicio::esperaAte(const std::function<bool()>& aCondicao, int aMs)
{
    // The deadline is checked only after a read, so aMs 0 still reads once: a non-blocking drain.
    const QDeadlineTimer prazo(aMs);
    for (;;) {
        le();
        if (aCondicao())
            return true;
        // Checked once more after the last read, so output that arrived with the end still counts.
        if (prazo.hasExpired() || !rodando())
            return aCondicao();
        // Sleeps in 50 ms slices, so the deadline is noticed even when the service writes nothing.
        m_processo.waitForReadyRead(50);
    }
}

void ServicoEmExercicio::aguarda(int aMs)
{
    // The condition never holds, so this returns only on timeout or process end, reading output
    // all along.
    esperaAte([] { return false; }, aMs);
}

void ServicoEmExercicio::mata()
{
    sinalizaSeRodando(m_processo, SIGKILL);
    m_processo.waitForFinished(10000);
    // Collects what the killed process left in the pipes.
    le();
}

bool ServicoEmExercicio::encerra(int aMs)
{
    sinalizaSeRodando(m_processo, SIGTERM);
    const bool terminou = m_processo.waitForFinished(aMs);
    le();
    return terminou;
}

bool ServicoEmExercicio::encerraComOsFilhos(int aMs)
{
    for (const qint64 filho : filhos())
        ::kill(static_cast<pid_t>(filho), SIGTERM);
    return encerra(aMs);
}

QList<qint64> ServicoEmExercicio::filhos() const
{
    QList<qint64> pids;
    if (!rodando())
        return pids;
    // The children of every thread of the service: hosts are started from whichever thread
    // needs one.
    const QDir tarefas(QStringLiteral("/proc/%1/task").arg(m_processo.processId()));
    for (const QString& tarefa : tarefas.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile lista(tarefas.filePath(tarefa + QStringLiteral("/children")));
        // A thread may end between the listing and the open; its file is then skipped.
        if (!lista.open(QIODevice::ReadOnly))
            continue;
        // The file holds space-separated pids with a trailing newline; trimmed drops the newline,
        // and empty pieces parse to 0 and are skipped.
        for (const QByteArray& filho : lista.readAll().split(' '))
            if (const qint64 pid = filho.trimmed().toLongLong(); pid > 0)
                pids << pid;
    }
    return pids;
}

QString ServicoEmExercicio::relato() const
{
    return QStringLiteral("--- output\n") + m_saida.join(u'\n') +
           QStringLiteral("\n--- queue wake-up\n") + m_avisosDaFila.join(u'\n') +
           QStringLiteral("\n--- errors\n") + m_erros.join(u'\n');
}
