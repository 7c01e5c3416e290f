/*
 * Makes sure this monitor's lease holds the device before a call. The lease is renewed only when
 * the reading passed in is not recent, and a take-over or another monitor's hold is logged.
 */
#include "monitor/passes/PosseAntesDaChamada.h"

#include "monitor/LogMonitor.h"
#include "monitor/passes/TextosDosPasses.h"

using namespace TextosDosPasses;

bool garantePosse(Tdm& aDm, ILogMonitor& aLog, const QString& aNumeroSerie,
                  const Tdm::TSituacaoDoAparelho& aSituacao)
{
    if (aSituacao.posseRecente)
        return true;
    // Renews or takes the lease; false means another monitor's live lease holds the device.
    const TPosseDoAparelho posse = aDm.doAssumeAparelho(aNumeroSerie);
    if (!posse.nossa) {
        aLog.doAdicionaLog(deOutroMonitor(aNumeroSerie, posse.outroDono, posse.segundos));
        return false;
    }
    if (posse.assumida)
        aLog.doAdicionaLog(aparelhoAssumido(aNumeroSerie, posse.outroDono));
    return true;
}
