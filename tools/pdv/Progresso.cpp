/*
 * Redraws the bar in place with a carriage return, and skips any stream that is not a terminal and
 * any count already on screen.
 */
#include "tools/pdv/Progresso.h"

#include <unistd.h>

TProgresso::TProgresso(std::FILE* aSaida, int aTotal)
    : m_saida(aSaida)
    , m_total(aTotal > 0 ? aTotal : 1)
    , m_terminal(isatty(fileno(aSaida)) != 0)
{
}

void TProgresso::mostra(int aFeitas)
{
    constexpr int largura = 40;
    const int cheios = aFeitas * largura / m_total;
    if (!m_terminal || aFeitas == m_ultimo)
        return;
    m_ultimo = aFeitas;
    char barra[largura + 1];
    for (int i = 0; i < largura; ++i)
        barra[i] = i < cheios ? '#' : '.';
    barra[largura] = '\0';
    std::fprintf(m_saida, "\r[%s] %d/%d", barra, aFeitas, m_total);
    std::fflush(m_saida);
}

void TProgresso::termina()
{
    if (m_terminal && m_ultimo >= 0)
        std::fputc('\n', m_saida);
}
