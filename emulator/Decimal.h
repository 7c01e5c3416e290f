#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// Fixed-point amounts as the layout writes them ("654.320"): integers scaled by a power of
// ten, so that sums and roundings are exact.
namespace Decimal
{

// Reads digits with an optional point and at most casasMaximas decimals, scaled to `escala`
// decimals (escala >= casasMaximas). Signs, blanks and commas are refused.
std::optional<qint64> le(QStringView texto, int casasMaximas, int escala);

// a (escalaA decimals) times b (escalaB decimals), with escalaResultado decimals: rounded half
// up, or truncated. Nothing on overflow.
std::optional<qint64> multiplica(qint64 a, int escalaA, qint64 b, int escalaB, int escalaResultado,
                                 bool truncar = false);

// total * parte / todo, rounded half up. Nothing when todo is not positive or on overflow.
std::optional<qint64> proporcao(qint64 total, qint64 parte, qint64 todo);

// The value with `casas` decimals and a point ("2.00").
QString escreve(qint64 valor, int casas);

} // namespace Decimal
