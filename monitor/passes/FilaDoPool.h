#pragma once

#include "data/FilaDeCupons.h"

#include <QList>
#include <QSet>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

// The waiting sales of one parallel pass, shared by the pool's workers: each sale goes to one
// worker at a time. Worker k is numbered by its device's place in the device list (least used
// first), and takes its first sale only after every worker before it has taken its own or left,
// so that the least-used free device is offered the first sale. A sale a worker hands back
// (its device was busy) is offered next, before the sales not yet taken; so a worker that finds
// nothing to take while other workers still hold sales waits until they send them or hand them
// back.
class TFilaDoPool final
{
public:
    TFilaDoPool(QList<TCupomDaFila> aVendas, std::size_t aTrabalhadores);

    // The next sale for worker aTrabalhador; empty when none is left, none is in another
    // worker's hands, or the pass was ended. The first call of a worker waits for the workers
    // before it (see passaVez). The sale is in the worker's hands until it calls devolve or
    // conclui.
    std::optional<TCupomDaFila> proxima(std::size_t aTrabalhador);
    // Whether a sale is there to take at once: one given back or not yet taken.
    bool temVendaATomar() const;
    // Adds the sales queued since the pass began, skipping the ones it already had.
    void acrescenta(const QList<TCupomDaFila>& aVendas);
    // Gives back a sale that the worker did not send.
    void devolve(const TCupomDaFila& aVenda);
    // The worker is done with the sale it took (sent, or left to another monitor).
    void conclui();
    // The worker leaves the first round without a sale (it could not start, or it is done);
    // calling it again changes nothing.
    void passaVez(std::size_t aTrabalhador);
    // A failure ends the pass: no worker gets another sale.
    void encerra();
    bool encerrada() const;
    // The sales that no worker took, or that were given back, in the queue's order.
    QList<qint32> restantes() const;

private:
    void passaVezTravada(std::size_t aTrabalhador);

    mutable std::mutex m_mutex;
    std::condition_variable m_vezMudou;
    std::condition_variable m_mudou;
    QList<TCupomDaFila> m_vendas;
    QSet<qint32> m_vistas; // the ids of m_vendas
    qsizetype m_proxima = 0;
    std::deque<TCupomDaFila> m_devolvidas;
    std::vector<bool> m_passou;
    std::size_t m_vez = 0;
    int m_emMaos = 0;
    bool m_encerrada = false;
};
