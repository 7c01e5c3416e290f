#pragma once

#include "data/ResultadoCupom.h"

#include <QString>

class ILogMonitor;
class Tdm;
class TdmSAT;

// How a sale or cancellation that reached a device is ended, once the row was claimed for one
// session (TFilaDeCupons::reserva). Shared by the two passes and by the recovery of calls that a
// crash or an outage cut short, so that a coupon ends the same way whichever of them saw the
// device's answer. Failures of the database reach the caller; the claim then stays, and the
// next pass asks the device again.
class TConclusaoDoCupom final
{
public:
    struct TCupom {
        qint32 id = 0;
        qint32 sessao = 0;
        QString tipo;        // "V" or "C"
        QString descricao;   // "Venda 123" or "Cancelamento da Venda 123", for the log
        QString numeroSerie; // the device the claim names
        // Whether ending the row raises its attempts (the cancellation pass counts earlier).
        bool contaTentativa = true;
    };

    TConclusaoDoCupom(Tdm& aDm, TdmSAT& aSat, ILogMonitor& aLog, const QString& aPrefixoDeErro);

    // The device authorised the coupon and its results are loaded in the SAT module.
    void gravaAutorizacao(const TCupom& aCupom);
    // The results the SAT module holds for the coupon the device authorised, its copy's failure
    // logged; they stay valid until the module's next call.
    TResultadoCupom leResultado(const TCupom& aCupom);
    // Ends the row with results read by leResultado before the module's next call: a row that
    // cannot take them all ends with what it can take, and the key aChaveDaResposta that the
    // device's answer named (ChaveDaResposta of the module then) where the results have none.
    void gravaResultado(const TCupom& aCupom, const TResultadoCupom& aResultado,
                        const QString& aChaveDaResposta);
    // The command raised aMensagem: a refusal or a failure before the device ends the row "P" /
    // "E"; an open outcome asks the device about the session at once.
    void trataFalha(const TCupom& aCupom, const QString& aMensagem);
    // Asks the prepared device what became of the session and ends the row accordingly: the
    // results when it authorised, "P" / "E" when it refused, and the row back in the queue
    // when it never received it (then true). When the device cannot tell, the claim stays and the
    // row is not sent again; the log says why.
    bool resolveSessao(const TCupom& aCupom);

private:
    void gravaAutorizadoSemDocumento(const TCupom& aCupom, const QString& aMotivo);
    void gravaAutorizadoEmPartes(const TCupom& aCupom, const TResultadoCupom& aR,
                                 const QString& aChaveDaResposta, const QString& aMotivo);

    Tdm& m_dm;
    TdmSAT& m_sat;
    ILogMonitor& m_log;
    QString m_prefixoDeErro;
};
