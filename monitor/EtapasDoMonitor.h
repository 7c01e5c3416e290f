#pragma once

#include "monitor/LogMonitor.h"

#include <functional>

// The work that the monitor's passes and the device test run do. Each runs on a background
// thread and reaches the operator only through the log it is given, so that the main window
// and the headless service run the same code. The window and the service call all three, so
// each must be given.
struct TEtapasDoMonitor {
    using Etapa = std::function<void(ILogMonitor& aLog)>;

    Etapa doProcessaVendas;
    Etapa doProcessaCancelamentos;
    Etapa doTestarAparelhos;
};
