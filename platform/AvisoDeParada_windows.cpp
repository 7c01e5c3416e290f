#include "platform/AvisoDeParada.h"

#include <atomic>
#include <stdexcept>
#include <windows.h>

namespace
{

// The console calls the handler on a thread of its own; the handler leaves the event's number
// (plus one, so that Ctrl+C's 0 is not taken for an interruption) and wakes espera().
HANDLE g_evento = nullptr;
std::atomic<int> g_pedido{0};
std::atomic<bool> g_interrompido{false};

BOOL WINAPI aoEventoDoConsole(DWORD aEvento)
{
    switch (aEvento) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        g_pedido = static_cast<int>(aEvento) + 1;
        SetEvent(g_evento);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

TAvisoDeParada::TAvisoDeParada()
{
    g_evento = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!g_evento)
        throw std::runtime_error("CreateEvent failed for the stop requests");
    g_pedido = 0;
    g_interrompido = false;
    if (!SetConsoleCtrlHandler(aoEventoDoConsole, TRUE)) {
        CloseHandle(g_evento);
        g_evento = nullptr;
        throw std::runtime_error("SetConsoleCtrlHandler failed for the stop requests");
    }
}

TAvisoDeParada::~TAvisoDeParada()
{
    SetConsoleCtrlHandler(aoEventoDoConsole, FALSE);
    CloseHandle(g_evento);
    g_evento = nullptr;
}

int TAvisoDeParada::espera()
{
    for (;;) {
        if (g_interrompido)
            return 0;
        if (const int pedido = g_pedido.exchange(0))
            return pedido;
        if (WaitForSingleObject(g_evento, INFINITE) != WAIT_OBJECT_0)
            return 0;
    }
}

void TAvisoDeParada::interrompe()
{
    g_interrompido = true;
    SetEvent(g_evento);
}

void ignoraEscritaSemLeitor()
{
    // Windows has no signal for it: the write already fails with an error.
}
