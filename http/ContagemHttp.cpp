/*
 * Counts requests by route and answers by status for the whole process. A single mutex guards both
 * maps, and the getters return copies so callers can read them without holding the lock.
 */
#include "http/ContagemHttp.h"

TContagemHttp& TContagemHttp::doProcesso()
{
    // A function-local static is created on the first call and then shared by every caller.
    static TContagemHttp contagem;
    return contagem;
}

void TContagemHttp::pedido(const QString& aRota)
{
    const QMutexLocker trava(&m_trava);
    ++m_pedidos[aRota];
}

void TContagemHttp::resposta(int aStatus)
{
    const QMutexLocker trava(&m_trava);
    ++m_respostas[aStatus];
}

QMap<QString, quint64> TContagemHttp::pedidos() const
{
    const QMutexLocker trava(&m_trava);
    return m_pedidos;
}

QMap<int, quint64> TContagemHttp::respostas() const
{
    const QMutexLocker trava(&m_trava);
    return m_respostas;
}
