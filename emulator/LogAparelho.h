#pragma once

#include <QDateTime>
#include <QString>

// The device's own log, "emulador.log": one line per call, "AAAAMMDDHHMMSS|SAT|info|" or
// "...|SAT|erro|" followed by the function, its arguments and the answer code, in UTF-8 with
// CR LF. ExtrairLogs hands it out as it is.
namespace LogAparelho
{

// Appends one line; line breaks inside the text are written as "\n". A failure to write is
// ignored: the device answers anyway. The oldest half is dropped once the file passes 4 MB.
void registra(const QString& arquivo, const QDateTime& momento, bool sucesso, const QString& texto);

// One argument as the log shows it: documents on one line, cut after 64 KB.
QString argumento(const QString& nome, const QString& valor);

} // namespace LogAparelho
