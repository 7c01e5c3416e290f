#include "app/passes/PasseDeVendas.h"

#include "app/LogMonitor.h"
#include "app/passes/Tentativas.h"
#include "app/passes/TextosDosPasses.h"
#include "common/Erro.h"
#include "data/DataModule.h"
#include "data/Letras.h"
#include "sat/DataModuleSAT.h"

using namespace TextosDosPasses;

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
        m_log.doAdicionaLog(QStringLiteral("[ERRO MONITOR VENDAS] ") + e.mensagem());
    }
}

void TPasseDeVendas::processaFila()
{
    m_log.doLimpaEAdicionaLog(kCarregandoAparelhos);
    m_dm.doCarregaAparelhos();
    if (m_dm.qryAparelhoSAT.IsEmpty())
        m_log.doLimpaEAdicionaLog(QStringLiteral("Não existem aparelhos cadastrados e ativos ..."));

    m_log.doAdicionaLog(QStringLiteral("Carregando Fila de Cupons de Venda ..."));
    m_dm.doCarregaFila(Letras::kVenda);
    TConsulta& fila = m_dm.qryCupom;
    if (fila.IsEmpty()) {
        m_log.doAdicionaLog(QStringLiteral("Não existem Cupons de Venda ..."));
        return;
    }

    for (; !fila.Eof(); fila.Next()) {
        const qint32 id = fila.FieldByName(QStringLiteral("ID")).AsInteger();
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
    for (; !aparelhos.Eof(); aparelhos.Next()) {
        m_log.doAdicionaLog(QStringLiteral("Configurando Aparelho SAT ..."));
        m_sat.doConfiguraSAT(QString());
        if (m_sat.doAparelhoEstaLivre())
            return true;
        m_log.doAdicionaLog(aparelhoOcupado(numeroSerieDoAparelho()));
    }
    return false;
}

void TPasseDeVendas::autoriza(qint32 aId)
{
    try {
        m_dm.doIncrementaAutorizacoes(numeroSerieDoAparelho());
        m_log.doAdicionaLog(QStringLiteral("Autorizando Venda ") +
                            campoDaVenda(QStringLiteral("N_VENDA")) + QStringLiteral(" ..."));
        m_sat.doAutorizaCupom(campoDaVenda(QStringLiteral("XML_ENVIADO")));
        m_log.doAdicionaLog(kGravandoDados);
        m_dm.doAtualizaDadosCupom(aId, m_sat.NumeroCupom(), m_sat.NumeroSerie(),
                                  m_sat.NumeroSessao(), m_sat.Retorno(), m_sat.ChaveCupom(),
                                  m_sat.XMLAutorizado(), m_sat.Mensagem());
        m_dm.doAtualizaStatusCupomProcessamento(aId, Letras::kProcessado, Letras::kFinalizado);
    } catch (const EVorantis& e) {
        m_dm.doAtualizaStatusCupomProcessamento(aId, Letras::kProcessado, Letras::kErro);
        m_dm.doAtualizaMensagem(aId, e.mensagem());
    }
    m_dm.doIncrementaTentativas(aId);
}

QString TPasseDeVendas::campoDaVenda(const QString& aCampo) const
{
    return m_dm.qryCupom.FieldByName(aCampo).AsString();
}

QString TPasseDeVendas::numeroSerieDoAparelho() const
{
    return m_dm.qryAparelhoSAT.FieldByName(QStringLiteral("NUMERO_SERIE")).AsString();
}
