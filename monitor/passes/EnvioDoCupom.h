#pragma once

#include <QString>

class ILogMonitor;
class Tdm;
class TdmSAT;
struct TCupomDaFila;
struct TReserva;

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

    TEnvioDoCupom(Tdm& aDm, TdmSAT& aSat, ILogMonitor& aLog, const QString& aPrefixoDeErro);

    // A sale's row raises its attempts when it ends; a cancellation's were raised before its
    // device was asked.
    TDesfecho envia(const TCupomDaFila& aCupom, const QString& aNumeroSerie);

private:
    // The claim found the coupon unsendable here: its line, and what it means for the caller.
    TDesfecho naoReservado(const TReserva& aReserva, const TCupomDaFila& aCupom,
                           const QString& aNumeroSerie, qint32 aSessao);

    Tdm& m_dm;
    TdmSAT& m_sat;
    ILogMonitor& m_log;
    QString m_prefixoDeErro;
};
