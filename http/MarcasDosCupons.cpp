/*
 * Records, per coupon ID, when the front first saw the coupon waiting and when it first saw its
 * outcome, and derives the latency from those two marks. Each mark is set only once, on its first
 * sighting, except that enfileirado always sets the entry time. The map is trimmed from the lowest
 * IDs, so it stays bounded.
 */
#include "http/MarcasDosCupons.h"

#include <QDateTime>
#include <chrono>

TInstanteHttp TInstanteHttp::agora()
{
    using namespace std::chrono;
    // The steady clock gives durations that are unaffected by changes to the wall clock, and the
    // wall clock is used only for display.
    return {duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count(),
            QDateTime::currentMSecsSinceEpoch()};
}

void TMarcasDosCupons::enfileirado(qint32 aId, const TInstanteHttp& aQuando)
{
    // operator[] creates the mark when it is absent. A coupon the front queued itself gets its
    // exact entry time even if a read already saw it waiting.
    Marca& marca = m_marcas[aId];
    marca.esperaVista = true;
    marca.entrouMs = aQuando.monotonoMs;
}

void TMarcasDosCupons::leitura(const QList<qint32>& aProcessados, const QList<qint32>& aEmEspera,
                               const TInstanteHttp& aQuando, bool aSeguiu)
{
    for (const qint32 id : aEmEspera) {
        Marca& marca = m_marcas[id];
        if (marca.esperaVista)
            continue;
        // The first sighting is used up even when aSeguiu is false, so a later read can never
        // assign a time that is too late.
        marca.esperaVista = true;
        if (aSeguiu)
            marca.entrouMs = aQuando.monotonoMs;
    }
    for (const qint32 id : aProcessados) {
        Marca& marca = m_marcas[id];
        if (marca.desfechoVisto)
            continue;
        marca.desfechoVisto = true;
        if (aSeguiu)
            marca.desfecho = aQuando;
    }
    // A coupon below a full list of the newest outcomes never enters it again.
    if (!aProcessados.isEmpty() && aProcessados.size() >= m_tamanhoDaLista) {
        // With a full list, for example 50 IDs from 900 down to 851, every mark below 851 is
        // dropped. lowerBound(851) keeps 851 itself.
        const qint32 menor = aProcessados.last();
        m_marcas.erase(m_marcas.begin(), m_marcas.lowerBound(menor));
    }
    // Afterwards the lowest IDs are removed until at most kMaximo remain.
    while (m_marcas.size() > kMaximo)
        m_marcas.erase(m_marcas.begin());
}

std::optional<TInstanteHttp> TMarcasDosCupons::desfechoDe(qint32 aId) const
{
    const auto it = m_marcas.constFind(aId);
    return it == m_marcas.cend() ? std::nullopt : it->desfecho;
}

std::optional<qint64> TMarcasDosCupons::latenciaMsDe(qint32 aId) const
{
    const auto it = m_marcas.constFind(aId);
    // A latency needs both ends; either end is missing when the coupon was first seen on a read
    // that was not followed.
    if (it == m_marcas.cend() || !it->entrouMs || !it->desfecho)
        return std::nullopt;
    return it->desfecho->monotonoMs - *it->entrouMs;
}
