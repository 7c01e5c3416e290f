#pragma once

#include "tools/pdv/Resumo.h"

#include <QString>
#include <atomic>
#include <functional>

struct TOpcoesCarga {
    int vendas = 0;
    int caixas = 1;
    // A document every sale uses; empty: each sale gets a generated one.
    QString documento;
    int esperarS = 60;
    int pausaMaximaMs = 0;
};

// Drives aOpcoes.caixas stations at once, each with a connection of its own, inserting
// aOpcoes.vendas sales in all; a station waits for its sale's result before inserting the next,
// as a cashier does. Once aParar is set no further sale is inserted, and the run ends when the
// sales already inserted have their results (or their wait ran out). aAoAvancar is called from
// time to time on the calling thread with the number of sales concluded. Returns the run's
// duration in seconds; a station that cannot connect records each sale it would have made as
// "falha".
double executaCarga(const TOpcoesCarga& aOpcoes, const std::atomic<bool>& aParar, TResumo& aResumo,
                    const std::function<void(int)>& aAoAvancar);
