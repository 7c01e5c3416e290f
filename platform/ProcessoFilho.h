#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

// A child process whose standard input and output are pipes held by this object; standard error
// is the parent's. Ending the object kills the child and collects it. Writing to a child that is
// gone fails the write, never the parent.
class TProcessoFilho final
{
public:
    using Prazo = std::chrono::steady_clock::time_point;

    // Starts aPrograma (a path) with aArgumentos. Throws std::runtime_error with the system's
    // reason when it cannot be started.
    TProcessoFilho(const std::string& aPrograma, const std::vector<std::string>& aArgumentos);
    ~TProcessoFilho();
    TProcessoFilho(const TProcessoFilho&) = delete;
    TProcessoFilho& operator=(const TProcessoFilho&) = delete;

    // False when the child no longer reads.
    bool escreve(const std::string& aDados);

    enum class Leitura { Completa, Fim, Prazo };
    // Reads exactly aTamanho bytes unless the child's output ends or the deadline passes first.
    Leitura le(char* aDestino, std::size_t aTamanho, Prazo aPrazo);

    // Kills the child when it still runs, collects it, and says how it ended ("sinal 9",
    // "código de saída 0"). A child whose output just ended gets a moment to exit by itself.
    std::string encerra();

private:
#ifdef _WIN32
    void* m_processo = nullptr;
    void* m_entrada = nullptr;
    void* m_saida = nullptr;
#else
    int m_pid = -1;
    int m_entrada = -1;
    int m_saida = -1;
#endif
    std::string m_comoTerminou;
};
