/*
 * Puts each duration in the first bucket whose upper bound is not below it, counting observations
 * and summing nanoseconds, and holds the two static bound tables used for calls and coupons.
 */
#include "common/Histograma.h"

#include <algorithm>
#include <stdexcept>

namespace
{

constexpr qint64 kMs = 1000 * 1000;
constexpr qint64 kS = 1000 * kMs;

constexpr std::array kLimitesDaChamada{10 * kMs,  25 * kMs,  50 * kMs, 100 * kMs,
                                       250 * kMs, 500 * kMs, 1 * kS,   2500 * kMs,
                                       5 * kS,    10 * kS,   30 * kS,  60 * kS};
constexpr std::array kLimitesDoCupom{10 * kMs,  25 * kMs, 50 * kMs,   100 * kMs, 250 * kMs,
                                     500 * kMs, 1 * kS,   2500 * kMs, 5 * kS,    10 * kS,
                                     30 * kS,   60 * kS,  120 * kS};
static_assert(kLimitesDaChamada.size() <= THistograma::kMaisLimites);
static_assert(kLimitesDoCupom.size() <= THistograma::kMaisLimites);

} // namespace

THistograma::THistograma(std::span<const qint64> aLimitesNs)
    : m_limites(aLimitesNs)
{
    if (m_limites.size() > kMaisLimites || !std::is_sorted(m_limites.begin(), m_limites.end()))
        throw std::invalid_argument("THistograma: at most 15 ascending bounds");
}

void THistograma::observa(qint64 aDuracaoNs)
{
    // A negative duration counts as 0, in the first bucket and in the sum.
    const qint64 duracao = std::max<qint64>(aDuracaoNs, 0);
    // lower_bound makes bounds inclusive: with the call bounds, 25 ms lands in index 1 (the 25 ms
    // bucket), 26 ms in index 2, and anything over 60 s in index 12, the +Inf bucket.
    const auto balde = std::lower_bound(m_limites.begin(), m_limites.end(), duracao);
    ++m_baldes[static_cast<std::size_t>(balde - m_limites.begin())];
    ++m_contagem;
    m_somaNs += duracao;
}

namespace LimitesDeDuracao
{

const std::span<const qint64> kChamada{kLimitesDaChamada};
const std::span<const qint64> kCupom{kLimitesDoCupom};

} // namespace LimitesDeDuracao
