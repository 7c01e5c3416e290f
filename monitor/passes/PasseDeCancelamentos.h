#pragma once

#include "data/FilaDeCupons.h"

#include <QString>

class ILogMonitor;
class Tdm;
class TdmSAT;

// The cancellation pass: has every waiting cancellation carried out by the one active device
// whose serial number the row names, and writes the answer into the row. A cancellation whose
// device is found counts an attempt before the device is asked whether it is free; a busy or
// unregistered device counts another in the attempts step. The caller holds both modules for
// the whole pass.
class TPasseDeCancelamentos final
{
public:
    TPasseDeCancelamentos(Tdm& aDm, TdmSAT& aSat, ILogMonitor& aLog);

    // Reports its own failures in the log ("[ERRO MONITOR CANCELAMENTOS] ..."); only an
    // exception that is not the program's own escapes.
    void doProcessaCancelamentos();

private:
    void processaFila();
    // One cancellation; true when it still goes through the attempts step.
    bool processaCancelamento();
    void naoCadastrado(const QString& aNumeroSerie);
    void cancela(const QString& aNumeroSerie);
    // Sets the device aside (Tdm::doQuarentenaDoAparelho) with its line.
    void afasta(const QString& aNumeroSerie, const QString& aMotivo);

    Tdm& m_dm;
    TdmSAT& m_sat;
    ILogMonitor& m_log;
    // The cancellation in hand, as the queue loaded it.
    TCupomDaFila m_cancelamento;
    qint32 vIdCupom = 0;
};
