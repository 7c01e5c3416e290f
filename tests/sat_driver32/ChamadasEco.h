#pragma once

#include "sat/driver/BibliotecaSat.h"

#include <functional>
#include <string>
#include <vector>

// One call of the echo library (BibliotecaEco.cpp) and the answer it must give: the function's
// name and its arguments joined by "|".
struct ChamadaEco {
    std::string esperado;
    std::function<std::string()> executa;
};

// All sixteen functions, with arguments that differ on every round.
std::vector<ChamadaEco> chamadasEco(const BibliotecaSat& b, int rodada);
