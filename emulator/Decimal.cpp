/*
 * Parses, multiplies, apportions and prints fixed-point amounts kept as qint64 scaled by a power
 * of ten. Intermediate products and quotients are done in a wider type (__int128 where the
 * compiler has it, long double otherwise), so they cannot overflow before cabe checks whether the
 * result fits back into qint64. divide supplies the half-up or truncating rounding that multiplica
 * and proporcao share.
 */
#include "Decimal.h"

#include <limits>

namespace
{

#ifdef __SIZEOF_INT128__
using Largo = __int128;
#else
using Largo = long double;
#endif

constexpr qint64 maximo = std::numeric_limits<qint64>::max();

Largo potencia(int expoente)
{
    Largo p = 1;
    for (int i = 0; i < expoente; ++i)
        p *= 10;
    return p;
}

std::optional<qint64> cabe(Largo valor)
{
    // The accepted range is symmetric, from -max to +max.
    if (valor > Largo(maximo) || valor < -Largo(maximo))
        return std::nullopt;
    return qint64(valor);
}

// Division of a non-negative numerator, rounded half up or truncated.
Largo divide(Largo numerador, Largo divisor, bool truncar)
{
#ifdef __SIZEOF_INT128__
    const Largo quociente = numerador / divisor;
    const Largo resto = numerador % divisor;
    // Half up uses the remainder: 12345/100 gives 123 remainder 45, and 90 < 100 keeps 123;
    // 12350/100 leaves remainder 50, and 100 >= 100 gives 124.
    return (!truncar && resto * 2 >= divisor) ? quociente + 1 : quociente;
#else
    const Largo q = numerador / divisor;
    return truncar ? floorl(q) : floorl(q + 0.5L);
#endif
}

} // namespace

namespace Decimal
{

std::optional<qint64> le(QStringView texto, int casasMaximas, int escala)
{
    if (texto.isEmpty() || texto.size() > 30)
        return std::nullopt;
    qint64 inteiro = 0;
    int casas = -1;
    int digitos = 0;
    for (QChar c : texto) {
        if (c == QLatin1Char('.')) {
            // A second point, or a point with no digit before it (".5"), is refused.
            if (casas >= 0 || digitos == 0)
                return std::nullopt;
            casas = 0;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        // Checked before multiplying, so inteiro * 10 + 9 still fits in qint64.
        if (inteiro > (maximo - 9) / 10)
            return std::nullopt;
        inteiro = inteiro * 10 + (c.unicode() - '0');
        ++digitos;
        if (casas >= 0)
            ++casas;
    }
    // casas == 0 is a trailing point ("12."). For "12.5" with escala 3, inteiro is 125 and casas
    // 1, giving 125 * 10^2 = 12500.
    if (casas == 0 || casas > casasMaximas)
        return std::nullopt;
    return cabe(Largo(inteiro) * potencia(escala - qMax(casas, 0)));
}

std::optional<qint64> multiplica(qint64 a, int escalaA, qint64 b, int escalaB, int escalaResultado,
                                 bool truncar)
{
    if (a < 0 || b < 0)
        return std::nullopt;
    const int excesso = escalaA + escalaB - escalaResultado;
    const Largo produto = Largo(a) * Largo(b);
    if (excesso <= 0)
        return cabe(produto * potencia(-excesso));
    return cabe(divide(produto, potencia(excesso), truncar));
}

std::optional<qint64> proporcao(qint64 total, qint64 parte, qint64 todo)
{
    if (todo <= 0 || total < 0 || parte < 0)
        return std::nullopt;
    return cabe(divide(Largo(total) * Largo(parte), Largo(todo), false));
}

QString escreve(qint64 valor, int casas)
{
    const bool negativo = valor < 0;
    // Padding to casas + 1 digits keeps a digit before the point: escreve(5, 2) pads "5" to "005"
    // and yields "0.05".
    QString digitos =
        QString::number(negativo ? -valor : valor).rightJustified(casas + 1, QLatin1Char('0'));
    if (casas > 0)
        digitos.insert(digitos.size() - casas, QLatin1Char('.'));
    return negativo ? QLatin1Char('-') + digitos : digitos;
}

} // namespace Decimal
