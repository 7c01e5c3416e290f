#pragma once

#include <QString>

class ILogMonitor;
class Tdm;
class TdmSAT;

// The sales pass: has every waiting sale authorised by the first free active device, least used
// first, and writes the device's answer into the sale's row. The device cursor walks forward
// only: a sale's search starts on the device that took the previous sale, and once every device
// was found busy the later sales of the pass only count an attempt. The caller holds both
// modules for the whole pass.
class TPasseDeVendas final
{
public:
    TPasseDeVendas(Tdm& aDm, TdmSAT& aSat, ILogMonitor& aLog);

    // Reports its own failures in the log ("[ERRO MONITOR VENDAS] ..."); only an exception that
    // is not the program's own escapes.
    void doProcessaVendas();

private:
    void processaFila();
    // Walks the devices from the cursor on; true with the cursor on the first free one.
    bool procuraAparelhoLivre();
    // Sends the sale under the cursor to the device under the cursor and finishes its row.
    void autoriza(qint32 aId);
    QString campoDaVenda(const QString& aCampo) const;
    QString numeroSerieDoAparelho() const;

    Tdm& m_dm;
    TdmSAT& m_sat;
    ILogMonitor& m_log;
};
