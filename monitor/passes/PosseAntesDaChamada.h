#pragma once

#include "data/DataModule.h"

#include <QString>

class ILogMonitor;

// Before a call starts on a device: this monitor's lease must hold it (Tdm::doAssumeAparelho),
// renewed within half its validity. aSituacao, read just before, saves the renewal when it was
// recent. Logs a take-over from a monitor that let the lease run out, and another monitor's
// live lease. False when another monitor holds the device: nothing may go to it from here.
bool garantePosse(Tdm& aDm, ILogMonitor& aLog, const QString& aNumeroSerie,
                  const Tdm::TSituacaoDoAparelho& aSituacao = {});
