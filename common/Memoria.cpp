#include "common/Memoria.h"

// Defines __GLIBC__ where the C library is glibc.
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

void fixaLimitesDeMemoria()
{
#ifdef __GLIBC__
    // glibc's own starting values; setting them explicitly turns their growth off.
    constexpr int limite = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, limite);
    mallopt(M_TRIM_THRESHOLD, limite);
#endif
}
