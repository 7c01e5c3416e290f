/*
 * Measures and totals processor time per thread: daThread reads the calling thread's user plus
 * system time from the platform, and acumula adds a count of nanoseconds to a decimal total in a
 * file, rewriting the file whole.
 */
#include "TempoDeCpu.h"

#include <QFile>

#ifdef _WIN32
#include <windows.h>
#else
#include <ctime>
#endif

namespace TempoDeCpu
{

qint64 daThread()
{
#ifdef _WIN32
    FILETIME criacao, fim, sistema, usuario;
    if (!GetThreadTimes(GetCurrentThread(), &criacao, &fim, &sistema, &usuario))
        return 0;
    const auto cem = [](const FILETIME& t) {
        return qint64(t.dwHighDateTime) << 32 | qint64(t.dwLowDateTime);
    };
    // FILETIME counts 100-nanosecond units, so 5 units of user time and 3 of system time give 800
    // ns.
    return (cem(sistema) + cem(usuario)) * 100;
#else
    timespec agora{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &agora);
    return qint64(agora.tv_sec) * 1000000000 + agora.tv_nsec;
#endif
}

void acumula(const QString& arquivo, qint64 nanossegundos)
{
    QFile total(arquivo);
    if (!total.open(QIODevice::ReadWrite))
        return;
    // An empty or unreadable number parses as 0, so the first call stores exactly the given value.
    const qint64 antes = total.readAll().trimmed().toLongLong();
    total.resize(0);
    total.seek(0);
    total.write(QByteArray::number(antes + nanossegundos) + '\n');
}

} // namespace TempoDeCpu
