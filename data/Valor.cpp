/*
 * Converts between QVariant and the four alternatives of TValor, and reads a value as text or as a
 * 64-bit or 32-bit integer; AsInteger range-checks the result of AsLargeInt.
 */
#include "data/Valor.h"

#include "common/Erro.h"
#include "common/Regional.h"

#include <cmath>

TValor TValor::deVariant(const QVariant& valor)
{
    if (!valor.isValid() || valor.isNull())
        return {};
    // Only the listed integer and real type ids keep their kind; every other type, unsigned 64-bit
    // and bool included, is stored as its toString() text.
    switch (valor.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return deInteiro(valor.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return deReal(valor.toDouble());
    default:
        return deTexto(valor.toString());
    }
}

QString TValor::AsString() const
{
    if (const auto* texto = std::get_if<QString>(&m_dado))
        return *texto;
    if (const auto* inteiro = std::get_if<qint64>(&m_dado))
        return QString::number(*inteiro);
    // Uses fifteen significant digits with the point replaced by the regional separator, so 2.5
    // gives "2", the separator, then "5".
    if (const auto* real = std::get_if<double>(&m_dado))
        return QString::number(*real, 'g', 15).replace(u'.', Regional::kSeparadorDecimal);
    return {};
}

qint64 TValor::AsLargeInt() const
{
    if (const auto* inteiro = std::get_if<qint64>(&m_dado))
        return *inteiro;
    // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (const auto* real = std::get_if<double>(&m_dado))
        return static_cast<qint64>(std::llround(*real));
    if (const auto* texto = std::get_if<QString>(&m_dado)) {
        bool ok = false;
        // Surrounding spaces are ignored, so " 42 " reads as 42, while "4.2" or "" throws.
        const qint64 numero = texto->trimmed().toLongLong(&ok);
        if (!ok)
            throw EVorantis(QStringLiteral("'%1' não é um valor inteiro válido").arg(*texto));
        return numero;
    }
    return 0;
}

qint32 TValor::AsInteger() const
{
    const qint64 numero = AsLargeInt();
    if (numero < std::numeric_limits<qint32>::min() || numero > std::numeric_limits<qint32>::max())
        throw EVorantis(QStringLiteral("%1 não cabe em um inteiro de 32 bits").arg(numero));
    return static_cast<qint32>(numero);
}

QVariant TValor::AsVariant() const
{
    if (const auto* texto = std::get_if<QString>(&m_dado))
        return *texto;
    if (const auto* inteiro = std::get_if<qint64>(&m_dado))
        return *inteiro;
    if (const auto* real = std::get_if<double>(&m_dado))
        return *real;
    return {};
}
