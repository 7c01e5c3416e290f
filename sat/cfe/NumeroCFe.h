#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

// Numbers, dates and times as the CF-e layout writes them: a point as decimal separator,
// dates "AAAAMMDD", times "HHMMSS".
namespace NumeroCFe
{

// Rounds half away from zero at this many decimals, ignoring the binary noise of the value.
double arredonda(double valor, int casas);

// The value rounded and written with exactly this many decimals ("654.32", "1.0000").
QString formataDecimal(double valor, int casas);

// A unit price: two decimals, or three when the third is needed.
QString formataValorUnitario(double valor);

// Reads "123", "-1.5", "0.0600"; nothing for a comma, blanks inside, exponents or letters.
// Surrounding blanks are ignored.
std::optional<double> leDecimal(const QString& texto);

// Reads a non-negative integer written with digits only ("002" is 2).
std::optional<int> leInteiro(const QString& texto);

std::optional<QDate> leData(const QString& texto);
std::optional<QTime> leHora(const QString& texto);

} // namespace NumeroCFe
