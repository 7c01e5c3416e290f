#pragma once

#include <cstdint>
#include <string>
#include <utility>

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

// Holds an obtained lock and releases it when it goes; moving hands the lock over.
class Posse final
{
public:
    explicit Posse(Alca aAlca)
        : m_alca(aAlca)
    {
    }
    Posse(Posse&& aOutra) noexcept
        : m_alca(std::exchange(aOutra.m_alca, -1))
    {
    }
    Posse& operator=(Posse&& aOutra) noexcept
    {
        if (this != &aOutra) {
            libera();
            m_alca = std::exchange(aOutra.m_alca, -1);
        }
        return *this;
    }
    Posse(const Posse&) = delete;
    Posse& operator=(const Posse&) = delete;
    ~Posse() { libera(); }

private:
    void libera() noexcept
    {
        if (m_alca != -1)
            solta(std::exchange(m_alca, -1));
    }

    Alca m_alca;
};

} // namespace TravaDeArquivo
