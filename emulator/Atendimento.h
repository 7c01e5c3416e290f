#pragma once

#include "Funcoes.h"

#include <QStringList>
#include <functional>

class Aparelho;

// Serves one call of the library: takes the device's folder lock (a call while another runs
// answers "busy"), waits the configured latency, applies the fault switches, runs the
// function, writes the device's log and state, and returns the answer in UTF-8 from a buffer
// of the calling thread that stays valid until that thread's next call or until the library
// is unloaded. Never throws.
const char* atende(Funcao funcao, int sessao, const QStringList& argumentos,
                   const std::function<Resposta(Aparelho&)>& acao);
