#pragma once

#include <QString>
#include <QStringList>

// The lines a log text shows: every line break (CR LF, LF or a lone CR) starts a new line, except
// after a failure's context ("[ERRO MONITOR VENDAS] [ENVIO ...]: "), which stays on one line with
// the reason that follows it; a context with no reason after it reads "motivo não informado". So
// every failure line names its reason and no line ends in ": ".
QStringList linhasDoLog(const QString& aTexto);
