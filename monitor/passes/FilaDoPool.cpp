/*
 * Hands a list of sales, which acrescenta can grow, to the pool's workers under one mutex and two
 * condition variables. m_vezMudou orders the workers' first calls. m_mudou wakes waiters when
 * sales are added, handed back or finished. m_proxima walks m_vendas forward, m_devolvidas holds
 * the sales handed back, and m_emMaos counts the sales taken but not yet handed back or concluded.
 */
#include "monitor/passes/FilaDoPool.h"

#include <algorithm>
#include <utility>

TFilaDoPool::TFilaDoPool(QList<TCupomDaFila> aVendas, std::size_t aTrabalhadores)
    : m_vendas(std::move(aVendas))
    , m_passou(aTrabalhadores, false)
{
    for (const TCupomDaFila& venda : m_vendas)
        m_vistas.insert(venda.id);
}

std::optional<TCupomDaFila> TFilaDoPool::proxima(std::size_t aTrabalhador)
{
    std::unique_lock trava(m_mutex);
    // Worker k waits until workers 0 to k-1 have all passed. With three workers, if worker 2
    // passes early, m_vez stays at 1 until worker 1 passes, and then jumps to 3.
    m_vezMudou.wait(trava, [&] { return m_vez >= aTrabalhador || m_encerrada; });
    // A sale in another worker's hands comes back when that worker's device turns out busy.
    m_mudou.wait(trava, [&] {
        // When m_emMaos is 0, the wait ends even with nothing to take, so the worker leaves with
        // an empty result instead of waiting forever.
        return m_encerrada || !m_devolvidas.empty() || m_proxima < m_vendas.size() || m_emMaos == 0;
    });
    std::optional<TCupomDaFila> venda;
    if (!m_encerrada) {
        if (!m_devolvidas.empty()) {
            venda = std::move(m_devolvidas.front());
            m_devolvidas.pop_front();
        } else if (m_proxima < m_vendas.size()) {
            venda = m_vendas.at(m_proxima++);
        }
    }
    if (venda)
        ++m_emMaos;
    // This runs on every call, even one that returns nothing, so a worker that finds nothing never
    // holds back the workers after it. Later calls change nothing.
    passaVezTravada(aTrabalhador);
    return venda;
}

bool TFilaDoPool::temVendaATomar() const
{
    const std::lock_guard trava(m_mutex);
    return !m_encerrada && (!m_devolvidas.empty() || m_proxima < m_vendas.size());
}

void TFilaDoPool::acrescenta(const QList<TCupomDaFila>& aVendas)
{
    const std::lock_guard trava(m_mutex);
    for (const TCupomDaFila& venda : aVendas) {
        // m_vistas also keeps the ids already taken or handed back, so a sale offered once in this
        // pass is never added twice.
        if (!m_vistas.contains(venda.id)) {
            m_vistas.insert(venda.id);
            m_vendas.append(venda);
        }
    }
    m_mudou.notify_all();
}

void TFilaDoPool::devolve(const TCupomDaFila& aVenda)
{
    const std::lock_guard trava(m_mutex);
    m_devolvidas.push_back(aVenda);
    --m_emMaos;
    m_mudou.notify_all();
}

void TFilaDoPool::conclui()
{
    const std::lock_guard trava(m_mutex);
    --m_emMaos;
    m_mudou.notify_all();
}

void TFilaDoPool::passaVez(std::size_t aTrabalhador)
{
    const std::lock_guard trava(m_mutex);
    passaVezTravada(aTrabalhador);
}

void TFilaDoPool::passaVezTravada(std::size_t aTrabalhador)
{
    if (aTrabalhador >= m_passou.size() || m_passou[aTrabalhador])
        return;
    m_passou[aTrabalhador] = true;
    while (m_vez < m_passou.size() && m_passou[m_vez])
        ++m_vez;
    m_vezMudou.notify_all();
}

void TFilaDoPool::encerra()
{
    const std::lock_guard trava(m_mutex);
    m_encerrada = true;
    m_vezMudou.notify_all();
    m_mudou.notify_all();
}

bool TFilaDoPool::encerrada() const
{
    const std::lock_guard trava(m_mutex);
    return m_encerrada;
}

QList<qint32> TFilaDoPool::restantes() const
{
    const std::lock_guard trava(m_mutex);
    QList<qint32> ids;
    for (const TCupomDaFila& venda : m_devolvidas)
        ids << venda.id;
    for (qsizetype i = m_proxima; i < m_vendas.size(); ++i)
        ids << m_vendas.at(i).id;
    // Back in the queue's order, whatever order they were handed back in.
    QList<qint32> ordem;
    for (const TCupomDaFila& venda : m_vendas)
        if (ids.contains(venda.id))
            ordem << venda.id;
    return ordem;
}
