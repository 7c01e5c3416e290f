#pragma once

#include "data/DataModule.h"
#include "sat/DataModuleSAT.h"

#include <QString>
#include <QStringList>
#include <memory>

// What a worker of the parallel pool drives its device with: a persistence module on a
// connection of its own and a SAT module with its own driver (and host process when the device
// is isolated).
struct TModulosDoTrabalhador {
    Tdm dm;
    std::unique_ptr<TdmSAT> sat;
};

// The workers' modules, kept from one pass to the next by device, so that a pass does not attach
// to the database and start a device's host again for every device. Safe from any thread.
namespace ModulosDosTrabalhadores
{

// The modules kept for the device, or new ones, connected; raises EVorantis when they cannot be
// made. They are the caller's until it gives them back.
std::unique_ptr<TModulosDoTrabalhador> toma(const QString& aNumeroSerie);
// Keeps the modules for the device's next pass.
void devolve(const QString& aNumeroSerie, std::unique_ptr<TModulosDoTrabalhador> aModulos);
// Releases the modules of every device not in aAparelhos: a device no longer in use.
void mantemSo(const QStringList& aAparelhos);
// Releases them all; the program stops.
void liberaTodos();

} // namespace ModulosDosTrabalhadores
