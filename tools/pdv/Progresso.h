#pragma once

#include <cstdio>

// A one-line progress bar redrawn in place, only when the stream is a terminal.
class TProgresso final
{
public:
    TProgresso(std::FILE* aSaida, int aTotal);

    void mostra(int aFeitas);
    // Ends the bar's line so that what follows starts on a line of its own.
    void termina();

private:
    std::FILE* m_saida;
    int m_total;
    bool m_terminal;
    int m_ultimo = -1;
};
