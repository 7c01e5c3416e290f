#pragma once

#include <QString>

// The driver's daily log: one time-stamped line per event.
namespace LogSat
{

// Appends "dd/mm/yy hh:nn:ss:zzz - " + text + CR LF, in the 8-bit code page. The text stays on
// its line, its control characters escaped, and is cut after 4000 characters ("... (N caracteres
// omitidos)"). The file is created in its existing folder when missing. Nothing happens with an
// empty file name; a failure to write is ignored, so that logging never stops a command.
void grava(const QString& arquivo, const QString& texto) noexcept;

} // namespace LogSat
