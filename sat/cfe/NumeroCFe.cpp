#include "sat/cfe/NumeroCFe.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace NumeroCFe
{

double arredonda(double valor, int casas)
{
    const double escala = std::pow(10.0, casas);
    // The first rounding takes away what the binary value lacks or exceeds (2.675 is stored
    // as 2.67499999...), so that the second rounds the decimal the value stands for.
    const double escalado = std::round(valor * escala * 1e6) / 1e6;
    return std::round(escalado) / escala;
}

QString formataDecimal(double valor, int casas)
{
    const double arredondado = arredonda(valor, casas);
    return QString::number(arredondado == 0 ? 0.0 : arredondado, 'f', casas);
}

QString formataValorUnitario(double valor)
{
    const QString tres = formataDecimal(valor, 3);
    return tres.endsWith(u'0') ? tres.chopped(1) : tres;
}

std::optional<double> leDecimal(const QString& texto)
{
    static const QRegularExpression formato(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$"));
    const QString limpo = texto.trimmed();
    if (!formato.match(limpo).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double valor = QLocale::c().toDouble(limpo, &ok);
    return ok ? std::optional<double>(valor) : std::nullopt;
}

std::optional<int> leInteiro(const QString& texto)
{
    static const QRegularExpression formato(QStringLiteral("^[0-9]{1,9}$"));
    const QString limpo = texto.trimmed();
    if (!formato.match(limpo).hasMatch())
        return std::nullopt;
    return limpo.toInt();
}

std::optional<QDate> leData(const QString& texto)
{
    const QDate data = QDate::fromString(texto.trimmed(), QStringLiteral("yyyyMMdd"));
    return data.isValid() ? std::optional<QDate>(data) : std::nullopt;
}

std::optional<QTime> leHora(const QString& texto)
{
    const QTime hora = QTime::fromString(texto.trimmed(), QStringLiteral("HHmmss"));
    return hora.isValid() ? std::optional<QTime>(hora) : std::nullopt;
}

} // namespace NumeroCFe
