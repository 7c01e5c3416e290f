#pragma once

#include "data/ResultadoCupom.h"
#include "monitor/passes/ConclusaoDoCupom.h"

#include <QElapsedTimer>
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
    // The key the device's answer names, for an end the row cannot take whole.
    QString chaveDaResposta;
    // Started just before the coupon's claim renewed this monitor's lease of the device.
    QElapsedTimer desdeAReserva;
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
        // The device's probe, asked while the claim's transaction commits: `antes` first, then
        // `pergunta` on a thread of its own (the device only: no log, no database) while this
        // thread writes the claim, then `conclui` once both are done; false from it leaves the
        // coupon unsent and its claim released (NaoEnviado). The coupon goes to the device only
        // after that. A lease renewed too long ago for a call to start on it is renewed by the
        // claim first, and the probe asked after it. Empty when the device was probed before the
        // claim.
        struct TSonda {
            std::function<void()> antes;
            std::function<void()> pergunta;
            std::function<bool()> conclui;
        };
        std::optional<TSonda> sonda;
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
    // The same with the device's probe asked meanwhile (aEncadeamento.sonda); sets aLivre to
    // what the probe found.
    TReserva reservaSondando(const TCupomDaFila& aCupom, const QString& aNumeroSerie,
                             qint32 aSessao, TEncadeamento& aEncadeamento, bool& aLivre);
    // The end and the claim in one transaction; nothing when that transaction failed.
    std::optional<TReserva> reservaComOFim(const TFimAdiado& aAnterior, const TCupomDaFila& aCupom,
                                           const QString& aNumeroSerie, qint32 aSessao);
    // The end alone, then the claim.
    TReserva reservaDepoisDoFim(const TFimAdiado& aAnterior, const TCupomDaFila& aCupom,
                                const QString& aNumeroSerie, qint32 aSessao);
    // The claim found the coupon unsendable here: its line, and what it means for the caller.
    TDesfecho naoReservado(const TReserva& aReserva, const TCupomDaFila& aCupom,
                           const QString& aNumeroSerie, qint32 aSessao);

    Tdm& m_dm;
    TdmSAT& m_sat;
    ILogMonitor& m_log;
    QString m_prefixoDeErro;
};
