#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// Brazilian regional formats, whatever the machine's locale: decimal comma, dates dd/mm/yyyy.
namespace Regional
{

inline constexpr QChar kSeparadorDecimal = u',';
inline constexpr QChar kSeparadorData = u'/';
inline constexpr QChar kSeparadorHora = u':';

// Reads a number written with the regional decimal comma ("0,07" is 0.07); a point is accepted
// too. Returns false in *ok (when given) and 0 for text that is not a number.
double lerNumero(const QString& texto, bool* ok = nullptr);

// The number with exactly this many decimals and the decimal comma ("1234,500").
QString formataNumero(double valor, int casas);

// "dd/mm/yyyy", and "dd/mm/yyyy hh:mm:ss".
QString formataData(const QDate& data);
QString formataDataHora(const QDateTime& momento);

} // namespace Regional
