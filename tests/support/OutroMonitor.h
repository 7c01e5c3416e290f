#pragma once

#include "common/IdentidadeDoMonitor.h"

#include <QString>

class BancoDeTeste;

// Monitors a test plays beside the one under test.
namespace OutroMonitor
{

// The identity of a monitor named aNome, for a Tdm that speaks for it.
IdentidadeDoMonitor::TIdentidade identidade(const QString& aNome);

// That monitor holds the lease of the device for aSegundos more (negative: it ran out that long
// ago), as a monitor does that drives the device and renews its lease.
void conduz(BancoDeTeste& aBanco, const QString& aNome, const QString& aNumeroSerie,
            int aSegundos = 600);

} // namespace OutroMonitor
