/*
 * Runs passes over the queue on a worker thread, each running the sales stage and then the
 * cancellations stage. A pass is started by the timer, by desperta, or by a wake-up left pending.
 * The timer is stopped when it fires and re-armed only at the end of a pass, so the interval
 * counts from one pass's end to the next pass's start. A test stage runs on a thread of its own. A
 * pass is held back while a test runs, but a test may start during a pass.
 */
#include "monitor/CicloMonitor.h"

#include "common/Erro.h"
#include "monitor/Entrega.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <exception>
#include <limits>

TCicloMonitor::TCicloMonitor(QObject* aPai)
    : QObject(aPai)
{
    tmr.setInterval(m_intervaloMs);
    connect(&tmr, &QTimer::timeout, this, &TCicloMonitor::tmrTimer);
}

// Stops new passes, then blocks until any running pass or test has finished and its thread has
// ended.
TCicloMonitor::~TCicloMonitor()
{
    tmr.stop();
    m_monitorando = false;
    aguardaFim();
}

void TCicloMonitor::defineEtapas(Etapa aVendas, Etapa aCancelamentos)
{
    m_vendas = std::move(aVendas);
    m_cancelamentos = std::move(aCancelamentos);
}

void TCicloMonitor::defineTeste(Etapa aTeste)
{
    m_teste = std::move(aTeste);
}

void TCicloMonitor::defineAoDescartar(std::function<void(const QString&)> aAoDescartar)
{
    m_aoDescartar = std::move(aAoDescartar);
}

void TCicloMonitor::defineIntervalo(qint32 aSegundos)
{
    // The largest number of seconds whose milliseconds still fit in an int: 2147483 s gives
    // 2147483000 ms. Negative values clamp to 0, which stops the timer and makes desperta do
    // nothing.
    constexpr qint32 maximo = std::numeric_limits<int>::max() / 1000;
    m_intervaloMs = std::clamp(aSegundos, 0, maximo) * 1000;
    tmr.setInterval(m_intervaloMs);
    if (m_intervaloMs == 0)
        tmr.stop();
}

void TCicloMonitor::armaTimer()
{
    if (m_intervaloMs > 0)
        tmr.start(m_intervaloMs);
}

void TCicloMonitor::inicia()
{
    if (m_monitorando)
        return;
    m_monitorando = true;
    if (!m_passeEmAndamento)
        armaTimer();
    emit monitorandoMudou(true);
}

void TCicloMonitor::para()
{
    if (!m_monitorando)
        return;
    m_monitorando = false;
    m_despertarPendente = false;
    tmr.stop();
    emit monitorandoMudou(false);
}

void TCicloMonitor::alterna()
{
    if (m_monitorando)
        para();
    else
        inicia();
}

void TCicloMonitor::tmrTimer()
{
    // Acts as a single shot, because the end of each pass re-arms the timer. A tick during a test
    // only re-arms the timer, and that pass is skipped.
    tmr.stop();
    if (!m_monitorando || m_passeEmAndamento)
        return;
    if (m_testeEmAndamento) {
        armaTimer();
        return;
    }
    iniciaPasse();
}

void TCicloMonitor::desperta()
{
    if (!m_monitorando || m_intervaloMs == 0)
        return;
    // A wake-up that arrives while busy is remembered, and only one is kept however many arrive.
    if (m_passeEmAndamento || m_testeEmAndamento) {
        m_despertarPendente = true;
        return;
    }
    tmr.stop();
    iniciaPasse();
}

void TCicloMonitor::iniciaPasse()
{
    m_despertarPendente = false;
    m_passeEmAndamento = true;
    iniciaThreadDoPasse();
    emit passeIniciado();
}

// Runs once the hand-over that ended the pass or test run has returned: the pass thread must
// be free to finish before the next pass waits for it.
void TCicloMonitor::atendeDespertarPendente()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_despertarPendente && m_monitorando && !m_passeEmAndamento &&
                !m_testeEmAndamento) {
                tmr.stop();
                iniciaPasse();
            }
        },
        Qt::QueuedConnection);
}

void TCicloMonitor::iniciaThreadDoPasse()
{
    // Waits for the previous pass thread to return, since its fimDoPasse hand-over can run before
    // that thread's function has ended.
    if (m_threadPasse)
        m_threadPasse->wait();
    m_threadPasse.reset(QThread::create([this] {
        doMonitoraFila();
        executaNaThreadDe(this, [this] { fimDoPasse(); });
    }));
    m_threadPasse->setObjectName(QStringLiteral("Monitor"));
    m_threadPasse->start();
}

void TCicloMonitor::executaEtapa(const Etapa& aEtapa)
{
    // An empty stage is skipped. Any exception is reported to m_aoDescartar and goes no further,
    // so a failing sales stage still lets the cancellations stage run.
    try {
        if (aEtapa)
            aEtapa();
    } catch (const std::exception& e) {
        if (m_aoDescartar)
            m_aoDescartar(mensagemDe(e));
    } catch (...) {
        if (m_aoDescartar)
            m_aoDescartar(QStringLiteral("Falha desconhecida"));
    }
}

void TCicloMonitor::doMonitoraFila()
{
    executaEtapa(m_vendas);
    executaEtapa(m_cancelamentos);
}

void TCicloMonitor::fimDoPasse()
{
    m_passeEmAndamento = false;
    if (m_monitorando) {
        armaTimer();
        if (m_despertarPendente)
            atendeDespertarPendente();
    }
    emit passeTerminou();
    // ocioso is emitted only when neither a pass nor a test remains.
    if (!m_testeEmAndamento)
        emit ocioso();
}

bool TCicloMonitor::iniciaTeste()
{
    // Returns false when a test is already running. It does not wait for a pass that is in
    // progress.
    if (m_testeEmAndamento)
        return false;
    m_testeEmAndamento = true;
    if (m_threadTeste)
        m_threadTeste->wait();
    m_threadTeste.reset(QThread::create([this] {
        executaEtapa(m_teste);
        executaNaThreadDe(this, [this] { fimDoTeste(); });
    }));
    m_threadTeste->setObjectName(QStringLiteral("Teste de aparelhos"));
    m_threadTeste->start();
    return true;
}

void TCicloMonitor::fimDoTeste()
{
    m_testeEmAndamento = false;
    if (m_monitorando && m_despertarPendente && !m_passeEmAndamento)
        atendeDespertarPendente();
    emit testeTerminou();
    if (!m_passeEmAndamento)
        emit ocioso();
}

void TCicloMonitor::aguardaFim()
{
    // Processes events by hand: a local event loop would return at once once the application
    // has been told to quit, which is when the program's exit waits here.
    while (m_passeEmAndamento || m_testeEmAndamento)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (m_threadPasse)
        m_threadPasse->wait();
    if (m_threadTeste)
        m_threadTeste->wait();
}
