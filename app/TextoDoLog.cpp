/*
 * Splits text into lines; CR LF is replaced before a lone CR, so it counts as one break.
 */
#include "app/TextoDoLog.h"

QStringList linhasDoLog(const QString& aTexto)
{
    QString texto = aTexto;
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return texto.split(QLatin1Char('\n'));
}
