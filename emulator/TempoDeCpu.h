#pragma once

#include <QString>
#include <QtGlobal>

// Processor time of the calling thread, for a device that reports what its calls cost.
namespace TempoDeCpu
{

// Nanoseconds of processor time (user and system) the calling thread has used so far.
qint64 daThread();

// Adds the nanoseconds to the total kept as decimal text in the file (created at 0).
void acumula(const QString& arquivo, qint64 nanossegundos);

} // namespace TempoDeCpu
