#pragma once

#include "app/EtapasDoMonitor.h"

// The program's two long-lived modules, the persistence module `dm` and then the SAT module
// `dmSAT`, created after the main window (or the service) and released after every pass and
// test run has ended. A failure to create them leaves the program running without them.
void criaModulos();
void liberaModulos();

// The bodies of the sales pass, the cancellation pass and the device test run that the program
// runs on top of the modules.
TEtapasDoMonitor etapasDoPrograma();
