#pragma once

#include <QString>

class ILogMonitor;
class Tdm;
struct TCupomDaFila;
struct TMudancaNaEspera;

namespace EncerramentoSemEnvio
{

// The line of a row that ended without being sent: "P" / "F" (already authorised) as a plain
// line, "P" / "E" (too long for a device) behind the pass's error prefix.
QString linha(const QString& aPrefixoDeErro, const QString& aDescricao,
              const TMudancaNaEspera& aEncerramento);

// Before a device is looked for: when the waiting row, as the queue loaded it, must not be sent
// (encerramentoSemEnvio), ends it through the guarded change (which decides again on the locked
// row), writes its line and returns true; the row is then not sent in this pass, whether or not
// another monitor changed it meanwhile.
bool doEncerra(Tdm& aDm, ILogMonitor& aLog, const QString& aPrefixoDeErro,
               const TCupomDaFila& aCupom);

} // namespace EncerramentoSemEnvio
