#pragma once

#include <QString>

class ILogMonitor;
class Tdm;
class TdmSAT;
class TVendaNoAparelho;

// The sales pass: has every waiting sale authorised by the first free active device, least used
// first, and writes the device's answer into the sale's row. The device cursor walks forward
// only: a sale's search starts on the device that took the previous sale, and once every device
// was found busy the later sales of the pass only count an attempt. The caller holds both
// modules for the whole pass.
//
// In parallel (setting APARELHOS_EM_PARALELO), the pass starts the same way and then hands the
// queue to a pool with one worker per device (TPoolDeAparelhos).
class TPasseDeVendas final
{
public:
    enum class TModo { Sequencial, Paralelo };

    TPasseDeVendas(Tdm& aDm, TdmSAT& aSat, ILogMonitor& aLog, TModo aModo = TModo::Sequencial);

    // Reports its own failures in the log ("[ERRO MONITOR VENDAS] ..."); only an exception that
    // is not the program's own escapes.
    void doProcessaVendas();

private:
    void processaFila();
    // False when a failure ended the pass.
    bool processaEmSequencia();
    bool processaEmParalelo();
    // Walks the devices from the cursor on; true with the cursor on the first free one, whose
    // lock `venda` then holds.
    bool procuraAparelhoLivre(TVendaNoAparelho& venda);
    // The sale under the queue's cursor ends without being sent (EncerramentoSemEnvio).
    bool encerraSemEnvio(qint32 aId);
    // No device took the sale: the attempts rule, unless every device the pass met was set
    // aside (quarantine, an unresolved claim).
    void semAparelho(qint32 aId);
    QString campoDaVenda(const QString& aCampo) const;
    QString numeroSerieDoAparelho() const;

    Tdm& m_dm;
    TdmSAT& m_sat;
    ILogMonitor& m_log;
    TModo m_modo;
    // Whether a device of the pass was set aside, and whether one was asked.
    bool m_aparelhoAfastado = false;
    bool m_aparelhoPerguntado = false;
};
