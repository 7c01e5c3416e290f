/*
 * Holds one optional hook in an atomic pointer; passa calls it at each named step.
 */
#include "common/PontosDeMorte.h"

#include <atomic>

namespace
{

std::atomic<PontosDeMorte::TGancho> g_gancho{nullptr};

} // namespace

namespace PontosDeMorte
{

void instala(TGancho aGancho)
{
    g_gancho = aGancho;
}

void passa(const char* aEtapa)
{
    // The pointer is read once into a local, so a concurrent instala cannot clear it between the
    // test and the call.
    if (const TGancho gancho = g_gancho)
        gancho(aEtapa);
}

} // namespace PontosDeMorte
