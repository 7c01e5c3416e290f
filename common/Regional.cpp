/*
 * Converts numbers and dates to and from the regional text form, independent of the machine's
 * locale.
 */
#include "common/Regional.h"

#include <QLocale>

namespace Regional
{

double lerNumero(const QString& texto, bool* ok)
{
    QString normalizado = texto.trimmed();
    // The comma becomes a point and the C locale parses, so "1.234,5" turns into "1.234.5", which
    // fails: ok is false and 0 is returned.
    normalizado.replace(kSeparadorDecimal, u'.');
    bool convertido = false;
    const double valor = QLocale::c().toDouble(normalizado, &convertido);
    if (ok)
        *ok = convertido;
    return convertido ? valor : 0.0;
}

QString formataNumero(double valor, int casas)
{
    // QString::number always writes a point, so (1234.5, 3) gives "1234.500", then "1234,500".
    QString texto = QString::number(valor, 'f', casas);
    texto.replace(u'.', kSeparadorDecimal);
    return texto;
}

QString formataData(const QDate& data)
{
    return data.toString(QStringLiteral("dd/MM/yyyy"));
}

QString formataDataHora(const QDateTime& momento)
{
    return momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

} // namespace Regional
