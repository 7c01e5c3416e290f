/*
 * Waiting helpers for tests: Trava is a mutex-and-condition gate that worker threads reach and
 * block on until the test opens it, while esperaAte and serveEventos poll by pumping the calling
 * thread's Qt events in short slices.
 */
#include "support/Espera.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

void Trava::chegaEAguarda()
{
    std::unique_lock trava(m_mutex);
    ++m_chegadas;
    m_cond.notify_all();
    m_cond.wait(trava, [this] { return m_aberta; });
}

void Trava::abre()
{
    std::lock_guard trava(m_mutex);
    m_aberta = true;
    m_cond.notify_all();
}

int Trava::chegadas() const
{
    std::lock_guard trava(m_mutex);
    return m_chegadas;
}

bool Trava::aguardaChegadas(int aQuantas)
{
    return esperaAte([&] { return chegadas() >= aQuantas; });
}

bool esperaAte(const std::function<bool()>& aCondicao)
{
    QDeadlineTimer prazo(10000);
    while (!aCondicao()) {
        // After the deadline the condition is checked once more, so one that became true during
        // the last slice still counts.
        if (prazo.hasExpired())
            return aCondicao();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

void serveEventos(int aMs)
{
    QDeadlineTimer prazo(aMs);
    while (!prazo.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}
