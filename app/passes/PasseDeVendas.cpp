/*
 * Runs the sales pass. It first runs TRecuperacaoDeCupons, then loads the active devices and the
 * sales queue. For each sale, until an interruption is asked for, it searches for a free device
 * and authorises the sale, or otherwise applies the attempts rule. Authorisation reserves a
 * session and the row before sending; TConclusaoDoCupom writes the outcome or handles the failure.
 */
#include "app/passes/PasseDeVendas.h"

#include "app/LogMonitor.h"
#include "app/passes/ConclusaoDoCupom.h"
#include "app/passes/Interrupcao.h"
#include "app/passes/RecuperacaoDeCupons.h"
#include "app/passes/Tentativas.h"
#include "app/passes/TextosDosPasses.h"
#include "common/Erro.h"
#include "data/DataModule.h"
#include "data/Letras.h"
#include "sat/DataModuleSAT.h"

using namespace TextosDosPasses;

namespace
{

const QString kPrefixoDeErro = QStringLiteral("[ERRO MONITOR VENDAS] ");

} // namespace

TPasseDeVendas::TPasseDeVendas(Tdm& aDm, TdmSAT& aSat, ILogMonitor& aLog)
    : m_dm(aDm)
    , m_sat(aSat)
    , m_log(aLog)
{
}

void TPasseDeVendas::doProcessaVendas()
{
    try {
        processaFila();
    } catch (const EVorantis& e) {
        m_log.doAdicionaLog(kPrefixoDeErro + e.mensagem());
    }
}

void TPasseDeVendas::processaFila()
{
    m_log.doLimpaEAdicionaLog(kCarregandoAparelhos);
    TRecuperacaoDeCupons(m_dm, m_sat, m_log, kPrefixoDeErro).doRecuperaCupons();
    m_dm.doCarregaAparelhos();
    // Only logged: the queue is still loaded, and with no devices every sale's search fails and
    // counts an attempt.
    if (m_dm.qryAparelhoSAT.IsEmpty())
        m_log.doLimpaEAdicionaLog(QStringLiteral("Não existem aparelhos cadastrados e ativos ..."));

    m_log.doAdicionaLog(QStringLiteral("Carregando Fila de Cupons de Venda ..."));
    m_dm.doCarregaFila(Letras::kVenda);
    TConsulta& fila = m_dm.qryCupom;
    if (fila.IsEmpty()) {
        m_log.doAdicionaLog(QStringLiteral("Não existem Cupons de Venda ..."));
        return;
    }

    // The interruption is checked between sales, never in the middle of one.
    for (; !fila.Eof() && !InterrupcaoDosPasses::pedida(); fila.Next()) {
        const qint32 id = fila.FieldByName(QStringLiteral("ID")).AsInteger();
        // Set before the search, so the device calls made for this sale carry its id.
        m_sat.defineCupomDaChamada(id);
        if (procuraAparelhoLivre()) {
            autoriza(id);
        } else {
            m_log.doAdicionaLog(kAcumulandoTentativas);
            doAplicaRegraDeTentativas(m_dm, id);
        }
    }
    m_log.doAdicionaLog(QStringLiteral("Finalizando monitoramento de Vendas ..."));
}

bool TPasseDeVendas::procuraAparelhoLivre()
{
    TConsulta& aparelhos = m_dm.qryAparelhoSAT;
    // No rewind: the walk goes on from wherever the previous search left the cursor.
    for (; !aparelhos.Eof(); aparelhos.Next()) {
        m_log.doAdicionaLog(QStringLiteral("Configurando Aparelho SAT ..."));
        try {
            m_sat.doConfiguraSAT(QString());
            if (m_sat.doAparelhoEstaLivre())
                return true;
            m_log.doAdicionaLog(aparelhoOcupado(numeroSerieDoAparelho()));
        } catch (const EVorantis& e) {
            // A device that cannot be prepared or asked is passed over like a busy one, so
            // that the others still serve the queue.
            m_log.doAdicionaLog(kPrefixoDeErro + e.mensagem());
        }
    }
    return false;
}

void TPasseDeVendas::autoriza(qint32 aId)
{
    TConclusaoDoCupom::TCupom cupom;
    cupom.id = aId;
    cupom.tipo = Letras::kVenda;
    cupom.descricao = QStringLiteral("Venda ") + campoDaVenda(QStringLiteral("N_VENDA"));
    cupom.numeroSerie = numeroSerieDoAparelho();
    // The session is taken before the row is reserved, and it is part of that reservation.
    cupom.sessao = m_sat.doReservaSessao();
    // False means another monitor has reserved the row: the sale is skipped with no attempt
    // counted.
    if (!m_dm.doReservaCupom(aId, Letras::kVenda, cupom.numeroSerie, cupom.sessao)) {
        m_log.doAdicionaLog(emOutroMonitor(cupom.descricao));
        return;
    }

    TConclusaoDoCupom conclusao(m_dm, m_sat, m_log, kPrefixoDeErro);
    // Only the send is guarded here; a failure while writing the authorisation reaches
    // doProcessaVendas.
    try {
        m_log.doAdicionaLog(QStringLiteral("Autorizando Venda ") +
                            campoDaVenda(QStringLiteral("N_VENDA")) + QStringLiteral(" ..."));
        m_sat.doAutorizaCupom(campoDaVenda(QStringLiteral("XML_ENVIADO")));
    } catch (const EVorantis& e) {
        conclusao.trataFalha(cupom, e.mensagem());
        return;
    }
    m_log.doAdicionaLog(kGravandoDados);
    conclusao.gravaAutorizacao(cupom);
}

QString TPasseDeVendas::campoDaVenda(const QString& aCampo) const
{
    return m_dm.qryCupom.FieldByName(aCampo).AsString();
}

QString TPasseDeVendas::numeroSerieDoAparelho() const
{
    return m_dm.qryAparelhoSAT.FieldByName(QStringLiteral("NUMERO_SERIE")).AsString();
}
