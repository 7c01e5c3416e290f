/*
 * Splits a monitor's output into queue-notice lines, known by their "Avisos da fila " prefix, and
 * all others, each group keeping its order.
 */
#include "support/AvisosDaFila.h"

bool AvisosDaFila::eAviso(const QString& aLinha)
{
    return aLinha.startsWith(QStringLiteral("Avisos da fila "));
}

AvisosDaFila::TSeparadas AvisosDaFila::separa(const QStringList& aLinhas)
{
    TSeparadas separadas;
    for (const QString& linha : aLinhas)
        (eAviso(linha) ? separadas.avisos : separadas.outras) << linha;
    return separadas;
}
