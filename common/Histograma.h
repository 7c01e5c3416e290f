#pragma once

#include <QtGlobal>
#include <array>
#include <span>

// Counts of durations in fixed buckets, as a Prometheus histogram exposes them: each bucket counts
// the observations up to its upper bound (inclusive) and above the bound before it; the last one,
// past every bound, is "+Inf". Not thread-safe: its owner guards it. Observing never allocates.
class THistograma final
{
public:
    static constexpr std::size_t kMaisLimites = 15;

    // aLimitesNs: ascending upper bounds in nanoseconds, at most kMaisLimites, that outlive the
    // histogram (a static table).
    explicit THistograma(std::span<const qint64> aLimitesNs);

    void observa(qint64 aDuracaoNs);

    std::span<const qint64> limitesNs() const { return m_limites; }
    // The observations of bucket aBalde alone (0 to limitesNs().size(), the last being "+Inf").
    quint64 noBalde(std::size_t aBalde) const { return m_baldes.at(aBalde); }
    quint64 contagem() const { return m_contagem; }
    qint64 somaNs() const { return m_somaNs; }

private:
    std::span<const qint64> m_limites;
    std::array<quint64, kMaisLimites + 1> m_baldes{};
    quint64 m_contagem = 0;
    qint64 m_somaNs = 0;
};

namespace LimitesDeDuracao
{

// A device call: 10 ms to 60 s.
extern const std::span<const qint64> kChamada;
// A coupon's time from first sight to its end: 10 ms to 120 s.
extern const std::span<const qint64> kCupom;

} // namespace LimitesDeDuracao
