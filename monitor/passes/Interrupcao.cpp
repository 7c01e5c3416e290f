/*
 * One atomic flag carries the request, so the signal side and the pass threads need no lock.
 */
#include "monitor/passes/Interrupcao.h"

#include <atomic>

namespace
{

std::atomic<bool> g_pedida{false};

} // namespace

namespace InterrupcaoDosPasses
{

void pede()
{
    g_pedida.store(true);
}

void cancela()
{
    g_pedida.store(false);
}

bool pedida()
{
    return g_pedida.load();
}

} // namespace InterrupcaoDosPasses
