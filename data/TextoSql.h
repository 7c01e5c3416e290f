#pragma once

#include <QString>
#include <QStringList>

// A statement text with named parameters (":NAME") turned into the positional form ("?") that
// the server takes. Names are matched without regard to letter case; a name used twice takes
// two positions bound to the same value. Text inside quotes and comments is left alone.
struct TTextoSql {
    QString posicional;
    QStringList nomesPorPosicao; // upper case, one per "?" in order
    QStringList nomes;           // upper case, each once, in order of first use

    static TTextoSql analisa(const QString& texto);
};
