#pragma once

#include "data/AparelhoSat.h"
#include "data/FilaDeCupons.h"
#include "sat/modulo/TravaDoAparelho.h"

#include <QString>
#include <optional>

class ILogMonitor;
class Tdm;
class TdmSAT;

// What the sales pass and a worker of the parallel pool do with one device and one sale: take
// the device's lock, prepare and probe the device, and have a free device authorise the sale,
// ending its row. The lines go to the log given, with the pass's error prefix.
class TVendaNoAparelho final
{
public:
    enum class TProntidao {
        Livre,          // prepared, free, and its lock held
        Ocupado,        // it answered that it is busy
        EmUso,          // another holder has its lock
        Falhou,         // the lock, the set-up or the probe failed
        EmQuarentena,   // set aside after a crash, a hang or a failed set-up (not called)
        Pendente,       // a claim on it is unresolved (not called)
        DeOutroMonitor, // another monitor's live lease holds it (not called)
    };
    enum class TDesfecho {
        Tratada,   // sent and ended, or left to another monitor, or ended unsent
        Bloqueada, // not sent to this device (its library crashed twice on this sale, a
                   // claim on it appeared meanwhile, or another monitor took it over); another
                   // device may take it
        Afastado,  // sent, and the device then failed and was set aside
    };

    TVendaNoAparelho(Tdm& aDm, TdmSAT& aSat, ILogMonitor& aLog, const QString& aPrefixoDeErro);

    // The device of the row the pass loaded (the sales pass's walk).
    TProntidao preparaAparelho(const TAparelhoSat& aAparelho);
    // The device's row loaded by its serial number first; a failure to load it (the database)
    // reaches the caller.
    TProntidao preparaAparelho(const QString& aNumeroSerie);
    // Claims the sale for the prepared device, sends it and ends its row (TEnvioDoCupom). A row
    // that another monitor claimed is left alone with a line. A sale on which the device's
    // library crashed twice is not claimed (Bloqueada). A device whose host crashed or hung
    // during the sale is set aside (Afastado). Failures of the database reach the caller.
    // Releases the device's lock at the end.
    TDesfecho autoriza(const TCupomDaFila& aVenda, const QString& aNumeroSerie);

private:
    // aAparelho empty: the serial number is not registered as a device in use.
    TProntidao prepara(const QString& aNumeroSerie, const std::optional<TAparelhoSat>& aAparelho);
    // Sets the device aside (Tdm::doQuarentenaDoAparelho) with its line.
    void afasta(const QString& aNumeroSerie, const QString& aMotivo);

    Tdm& m_dm;
    TdmSAT& m_sat;
    ILogMonitor& m_log;
    QString m_prefixoDeErro;
    std::optional<TTravaDoAparelho> m_trava;
};
