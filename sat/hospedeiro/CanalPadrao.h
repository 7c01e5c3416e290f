#pragma once

#include <optional>
#include <string>

// The host's end of the frames: its standard input and output, taken over at start so that
// nothing a maker's library prints can reach the parent as a frame.
class CanalPadrao final
{
public:
    // Moves standard input and output away to descriptors of their own; what is written to
    // standard output afterwards goes to standard error.
    CanalPadrao();

    // The next payload; empty at the end of the input. Throws QuadroInvalido on a broken frame.
    std::optional<std::string> recebe();
    // False when the parent is gone.
    bool envia(const std::string& aCorpo);

private:
    int m_entrada = 0;
    int m_saida = 1;
};
