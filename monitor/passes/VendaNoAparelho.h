#pragma once

#include "data/AparelhoSat.h"
#include "data/FilaDeCupons.h"
#include "monitor/passes/EnvioDoCupom.h"
#include "sat/modulo/TravaDoAparelho.h"

#include <QString>
#include <optional>

class ILogMonitor;
class Tdm;
class TdmSAT;

// What the sales pass and a worker of the parallel pool do with one device and one sale: take
// the device's lock, prepare and probe the device, and have a free device authorise the sale,
// ending its row. The lines go to the log given, with the pass's error prefix.
//
// A device that goes on to another sale does not wait for a commit of its own between the two:
// the end of the sale it authorised is held back (with the device's lock) and written in the
// transaction that claims its next sale, and the device is set up and probed once that claim is
// durable.
// An end held back is written alone before another device is prepared, by concluiAdiado, and
// at the latest when the object goes.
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
    ~TVendaNoAparelho();
    TVendaNoAparelho(const TVendaNoAparelho&) = delete;
    TVendaNoAparelho& operator=(const TVendaNoAparelho&) = delete;

    // The device of the row the pass loaded (the sales pass's walk).
    TProntidao preparaAparelho(const TAparelhoSat& aAparelho);
    // The device's row loaded by its serial number first; a failure to load it (the database)
    // reaches the caller.
    TProntidao preparaAparelho(const QString& aNumeroSerie);
    // Claims the sale for the prepared device, sends it and ends its row (TEnvioDoCupom). A row
    // that another monitor claimed is left alone with a line. A sale on which the device's
    // library crashed twice is not claimed (Bloqueada). A device whose host crashed or hung
    // during the sale is set aside (Afastado). Failures of the database reach the caller.
    // Releases the device's lock at the end, unless aOutraASeguir: the end of a sale the device
    // authorised is then held back for the device's next claim, with the lock.
    TDesfecho autoriza(const TCupomDaFila& aVenda, const QString& aNumeroSerie,
                       bool aOutraASeguir = false);
    // Writes the end held back, if any, and releases the device's lock; failures of the database
    // reach the caller, the sale's claim then left to the next pass's recovery.
    void concluiAdiado();

    // Whether an end is held back for aNumeroSerie's next claim, or for any device's.
    bool temFimAdiado(const QString& aNumeroSerie) const;
    bool temFimAdiado() const { return m_adiado.has_value(); }

private:
    // aAparelho empty: the serial number is not registered as a device in use.
    TProntidao prepara(const QString& aNumeroSerie, const std::optional<TAparelhoSat>& aAparelho);
    // Sets the device aside (Tdm::doQuarentenaDoAparelho) with its line.
    void afasta(const QString& aNumeroSerie, const QString& aMotivo);
    // With the device's lock held: sets the device up from its row and asks whether it is free;
    // a failure passes it over (Falhou), setting it aside when it could not be set up or its
    // host crashed or hung.
    TProntidao configuraESonda(const QString& aNumeroSerie,
                               const std::optional<TAparelhoSat>& aAparelho);

    // What setting the device up from m_aparelho and asking it found.
    struct TSondagem {
        bool configurado = false;
        bool livre = false;
        std::optional<QString> falha;
        bool quebrou = false; // its host crashed or hung
    };
    // The device alone: no log and no database, so that it may run beside a commit.
    TSondagem sonda(const QString& aNumeroSerie);
    // The probe's lines and what it means for the device.
    TProntidao concluiSonda(const QString& aNumeroSerie, const TSondagem& aSondagem);

    std::optional<TFimAdiado> m_adiado;
    TSondagem m_sondagem;                   // the probe asked beside the claim's commit
    std::optional<TAparelhoSat> m_aparelho; // as last set up
    bool m_releLinha = false;               // the row is read again before each set-up

    Tdm& m_dm;
    TdmSAT& m_sat;
    ILogMonitor& m_log;
    QString m_prefixoDeErro;
    std::optional<TTravaDoAparelho> m_trava;
};
