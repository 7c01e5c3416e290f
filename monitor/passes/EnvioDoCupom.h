#pragma once

#include "data/ResultadoCupom.h"
#include "monitor/passes/ConclusaoDoCupom.h"

#include <QString>
#include <functional>
#include <optional>

class ILogMonitor;
class Tdm;
class TdmSAT;
struct TCupomDaFila;
struct TReserva;

// A coupon its device authorised whose end is held back, to be written in the transaction of
// the device's next claim (TFilaDeCupons::finalizaEReserva) or alone
// (TEnvioDoCupom::concluiAdiado). Its results are the SAT module's, read before its next call.
struct TFimAdiado {
    TConclusaoDoCupom::TCupom cupom;
    TResultadoCupom resultado;
};

// The one way a waiting sale or cancellation goes to a device that is prepared, free and locked
// by the caller: a session drawn outside the device's recent ones, the claim written before the
// call (TFilaDeCupons::reserva), the call, and the end of the row through TConclusaoDoCupom. The
// lines go to the log given, with the pass's error prefix; failures of the database reach the
// caller, and a claim they leave open is resolved by the next pass's recovery.
class TEnvioDoCupom final
{
public:
    enum class TDesfecho {
        Tratado,    // sent and ended, or left to another monitor, or ended unsent
        NaoEnviado, // not claimed for this device (its library crashed twice on the coupon, a
                    // claim on it appeared meanwhile, or another monitor took it over); another
                    // device may take a sale
        Afastado,   // sent, and the device then failed and was set aside
    };

    // A device's coupons one after the other, each claim committed with the previous end.
    struct TEncadeamento {
        // The end of the device's previous coupon, written in this claim's transaction (taken).
        std::optional<TFimAdiado> anterior;
        // Asked once the claim is durable, before the call: false leaves the coupon unsent and
        // its claim released (NaoEnviado). Empty when the device was probed before the claim.
        std::function<bool()> sonda;
        // A coupon the device authorises is not ended but held back in `fim`.
        bool adia = false;
        std::optional<TFimAdiado> fim;
    };

    TEnvioDoCupom(Tdm& aDm, TdmSAT& aSat, ILogMonitor& aLog, const QString& aPrefixoDeErro);

    // A sale's row raises its attempts when it ends; a cancellation's were raised before its
    // device was asked.
    TDesfecho envia(const TCupomDaFila& aCupom, const QString& aNumeroSerie);
    TDesfecho envia(const TCupomDaFila& aCupom, const QString& aNumeroSerie,
                    TEncadeamento& aEncadeamento);
    // Writes an end held back, alone, before the SAT module's next call.
    void concluiAdiado(const TFimAdiado& aFim);

private:
    // The claim, written with the end of the device's previous coupon when there is one. A
    // transaction of the two that fails is redone as two: the end first, then the claim.
    TReserva reserva(const TCupomDaFila& aCupom, const QString& aNumeroSerie, qint32 aSessao,
                     TEncadeamento& aEncadeamento);
    // The claim found the coupon unsendable here: its line, and what it means for the caller.
    TDesfecho naoReservado(const TReserva& aReserva, const TCupomDaFila& aCupom,
                           const QString& aNumeroSerie, qint32 aSessao);

    Tdm& m_dm;
    TdmSAT& m_sat;
    ILogMonitor& m_log;
    QString m_prefixoDeErro;
};
