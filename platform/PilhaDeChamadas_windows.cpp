#include "platform/PilhaDeChamadas.h"

#include <cstdio>
#include <windows.h>

namespace PilhaDeChamadas
{

// Without debugging symbols at hand the frames are addresses, which a developer resolves
// against the build's map file.
std::vector<std::string> daThreadAtual()
{
    void* enderecos[64];
    const USHORT quantos = CaptureStackBackTrace(0, 64, enderecos, nullptr);
    std::vector<std::string> quadros;
    for (USHORT i = 0; i < quantos; ++i) {
        char texto[32];
        std::snprintf(texto, sizeof texto, "[%p]", enderecos[i]);
        quadros.emplace_back(texto);
    }
    return quadros;
}

std::string tipoDaExcecaoAtual()
{
    return {};
}

} // namespace PilhaDeChamadas
