#pragma once

#include "monitor/EtapasDoMonitor.h"

#include <QString>
#include <exception>
#include <functional>

// Receives a failure raised while a module was being created, with what was being done; true
// to go on with the start, false to end the program.
using TAoFalharCriacao = std::function<bool(std::exception_ptr aFalha, const QString& aOrigem)>;

// Creates the program's two long-lived modules after the main window (or the service): the
// persistence module `dm`, which opens the database connection, then the SAT module `dmSAT`.
// A module whose creation fails is handed to aAoFalhar and the start goes on: a persistence
// module whose connection could not be opened stays in place with it closed. False when
// aAoFalhar chose to end the program.
bool criaModulos(const TAoFalharCriacao& aAoFalhar);
// Releases `dmSAT`, then `dm`. Only once no pass and no test run is in progress.
void liberaModulos();

// The bodies of the sales pass, the cancellation pass and the device test run that the program
// runs on top of the modules.
TEtapasDoMonitor etapasDoPrograma();
