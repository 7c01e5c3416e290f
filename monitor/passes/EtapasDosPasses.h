#pragma once

#include "monitor/EtapasDoMonitor.h"

// The program's bodies of the sales pass, the cancellation pass and the device test run, on
// the modules `dm` and `dmSAT` as they are when each body runs. Every body holds the persistence
// module for its whole duration. Each of the two passes first takes the machine-wide monitor
// lock (TTravaDoMonitor): a pass that finds it held by another monitor does nothing, and the
// next tick tries again. The sales pass reads APARELHOS_EM_PARALELO at each pass: 1 runs it with
// one worker per device (TPoolDeAparelhos). Building them also keeps the Firebird client from
// closing the connections on a stop signal (recusaDesligamentoDoClientePorSinal).
TEtapasDoMonitor etapasDosPasses();
