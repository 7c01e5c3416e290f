#pragma once

#include "data/AparelhoSat.h"
#include "data/FilaDeCupons.h"

#include <QList>
#include <QSet>
#include <QString>

class ILogMonitor;
class Tdm;
class TdmSAT;
class TDuracaoDoPasse;
class TVendaNoAparelho;

// The sales pass: has every waiting sale authorised by the first free active device, least used
// first, and writes the device's answer into the sale's row. The device cursor walks forward
// only: a sale's search starts on the device that took the previous sale, and once every device
// was found busy the later sales of the pass only count an attempt. While the device that took
// the last sale of the list goes on, the sales that arrived meanwhile join the list, for at most
// one monitoring interval from the pass's start. The caller holds both modules for the whole
// pass.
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
    bool processaEmSequencia(const QList<TCupomDaFila>& aVendas);
    bool processaEmParalelo(const QList<TCupomDaFila>& aVendas);
    // Appends the waiting sales not in aVistas yet, while the pass may take more.
    void acrescentaAsQueChegaram(QList<TCupomDaFila>& aVendas, QSet<qint32>& aVistas,
                                 const TDuracaoDoPasse& aDuracao);
    // Walks the devices from the cursor on; true with the cursor on the first free one, whose
    // lock `venda` then holds.
    bool procuraAparelhoLivre(TVendaNoAparelho& venda);
    // The sale ends without being sent (EncerramentoSemEnvio).
    bool encerraSemEnvio(const TCupomDaFila& aCupom);
    // No device took the sale: the attempts rule, unless every device the pass met was set
    // aside (quarantine, an unresolved claim).
    void semAparelho(qint32 aId);

    Tdm& m_dm;
    TdmSAT& m_sat;
    ILogMonitor& m_log;
    TModo m_modo;
    // The pass's devices as it loaded them, and the cursor that walks them forward only.
    QList<TAparelhoSat> m_aparelhos;
    qsizetype m_proximoAparelho = 0;
    // Whether a device of the pass was set aside, and whether one was asked.
    bool m_aparelhoAfastado = false;
    bool m_aparelhoPerguntado = false;
};
