#pragma once

#include <QString>
#include <QStringList>

// The lines a log text shows: every line break (CR LF, LF or a lone CR) starts a new line.
QStringList linhasDoLog(const QString& aTexto);
