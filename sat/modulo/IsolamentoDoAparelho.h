#pragma once

#include "sat/driver/HospedeiroSat.h"

#include <QString>

namespace IsolamentoDoAparelho
{

// How the device of that serial number is to be reached, from the settings file:
// ISOLAR_APARELHOS (0: in process), TEMPO_LIMITE_APARELHO (seconds a call may take through a
// host; 120 when missing or not positive) and HOSPEDEIRO_APARELHOS (the host program; empty:
// "vorantis-sat-host" beside the running program).
TIsolamento le(const QString& aNumeroSerie);

} // namespace IsolamentoDoAparelho
