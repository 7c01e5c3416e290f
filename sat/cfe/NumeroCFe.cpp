#include "sat/cfe/NumeroCFe.h"

#include <QByteArray>
#include <algorithm>
#include <charconv>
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

namespace
{

// Digits 0 to 9 only, at least one.
bool soAlgarismos(QStringView texto)
{
    return !texto.isEmpty() &&
           std::all_of(texto.begin(), texto.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

std::optional<double> leDecimal(const QString& texto)
{
    const QStringView limpo = QStringView(texto).trimmed();
    QStringView numero = limpo;
    if (numero.startsWith(u'+') || numero.startsWith(u'-'))
        numero = numero.sliced(1);
    const qsizetype ponto = numero.indexOf(u'.');
    const bool valido =
        ponto < 0 ? soAlgarismos(numero)
                  : soAlgarismos(numero.first(ponto)) && soAlgarismos(numero.sliced(ponto + 1));
    if (!valido)
        return std::nullopt;
    // Only ASCII digits, a point and a sign are left: their Latin-1 bytes are the number.
    const QByteArray ascii = (limpo.startsWith(u'+') ? limpo.sliced(1) : limpo).toLatin1();
    double valor = 0;
    const auto [fim, erro] = std::from_chars(ascii.begin(), ascii.end(), valor);
    if (erro != std::errc() || fim != ascii.end())
        return std::nullopt;
    return valor;
}

std::optional<int> leInteiro(const QString& texto)
{
    const QStringView limpo = QStringView(texto).trimmed();
    if (limpo.size() > 9 || !soAlgarismos(limpo))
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
