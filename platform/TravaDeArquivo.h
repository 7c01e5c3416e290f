#pragma once

#include <cstdint>
#include <string>

// An operating-system lock on a whole file, held through an open handle: flock on POSIX,
// LockFileEx on Windows. It goes with the process that holds it, however that process ends.
namespace TravaDeArquivo
{

using Alca = std::intptr_t;

enum class Resultado { Obtida, Ocupada, Falha };

struct Tentativa {
    Resultado resultado;
    // The open, locked file when the lock was obtained.
    Alca alca = -1;
    // The system's words for a failure.
    std::string erro;
};

// Opens (creating when needed) the file at the UTF-8 path and takes its lock without waiting.
Tentativa tenta(const std::string& aCaminho);
// Releases the lock and closes the file.
void solta(Alca aAlca);

} // namespace TravaDeArquivo
