#pragma once

#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>

// A gate that background steps wait at until the test opens it; it also tells the test when a
// step has arrived.
class Trava
{
public:
    // Called by the step: marks the arrival, then blocks until the gate opens.
    void chegaEAguarda();
    void abre();
    // Waits for the given number of arrivals, serving the main thread's events meanwhile.
    bool aguardaChegadas(int aQuantas);
    int chegadas() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    int m_chegadas = 0;
    bool m_aberta = false;
};

// Serves the calling thread's events until the condition holds or ten seconds pass; returns the
// condition's last value.
bool esperaAte(const std::function<bool()>& aCondicao);

// Serves the calling thread's events for the given time.
void serveEventos(int aMs);
