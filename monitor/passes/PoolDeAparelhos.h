#pragma once

#include "monitor/passes/VendaNoAparelho.h"

#include <QList>
#include <QString>
#include <QStringList>

class ILogMonitor;

// The parallel sales pass's pool: one worker per device, each on a thread of its own with a
// persistence module (its own connection, from the same Config.ini) and a SAT module (its own
// driver, and its own host process when the devices are isolated) of its own, kept for the
// device's next pass (ModulosDosTrabalhadores) and released when the device leaves the list. The
// workers share the sales through TFilaDoPool; each prepares its device before every sale, asks
// whether it is free, claims the row and has it authorised as the sequential pass does
// (TVendaNoAparelho). A worker whose device is busy, in use elsewhere or fails to be prepared hands
// its sale back and leaves the pass. A worker whose device goes on and finds nothing left to take
// adds the sales queued since, while the pass may take more (TDuracaoDoPasse). Lines go to the
// log through TLogDoTrabalhador, one block per sale.
class TPoolDeAparelhos final
{
public:
    struct TResultado {
        // False when a failure that ends a pass (the database, most often) stopped a worker:
        // the others stopped after their sale in hand, and no further row is touched.
        bool concluido = true;
        // The sales no device took, in the queue's order; empty after a stop request.
        QList<qint32> semAparelho;
        // Whether a worker's device was set aside (quarantine, an unresolved claim), and
        // whether a worker asked its device.
        bool aparelhoAfastado = false;
        bool aparelhoPerguntado = false;
    };

    TPoolDeAparelhos(ILogMonitor& aLog, const QString& aPrefixoDeErro);

    // aAparelhos: serial numbers, least used first. Returns when every worker has ended. An
    // exception that is not the program's own, raised by a worker, is raised again here.
    TResultado doProcessa(const QStringList& aAparelhos, const QList<TCupomDaFila>& aVendas);

private:
    ILogMonitor& m_log;
    QString m_prefixoDeErro;
};
