#include "monitor/passes/PasseDeVendas.h"

#include "common/Erro.h"
#include "data/DataModule.h"
#include "data/Letras.h"
#include "monitor/LogMonitor.h"
#include "monitor/passes/DuracaoDoPasse.h"
#include "monitor/passes/EncerramentoSemEnvio.h"
#include "monitor/passes/Interrupcao.h"
#include "monitor/passes/ModulosDosTrabalhadores.h"
#include "monitor/passes/PoolDeAparelhos.h"
#include "monitor/passes/RecuperacaoDeCupons.h"
#include "monitor/passes/Tentativas.h"
#include "monitor/passes/TextosDosPasses.h"
#include "monitor/passes/VendaNoAparelho.h"
#include "sat/DataModuleSAT.h"

#include <QSet>

using namespace TextosDosPasses;

namespace
{

const QString kPrefixoDeErro = QStringLiteral("[ERRO MONITOR VENDAS] ");

} // namespace

TPasseDeVendas::TPasseDeVendas(Tdm& aDm, TdmSAT& aSat, ILogMonitor& aLog, TModo aModo)
    : m_dm(aDm)
    , m_sat(aSat)
    , m_log(aLog)
    , m_modo(aModo)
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
    // Not only at a device's set-up: a program that sets none up for days drops old logs too.
    m_sat.doLimparLogSAT();
    TRecuperacaoDeCupons(m_dm, m_sat, m_log, kPrefixoDeErro).doRecuperaCupons();
    m_aparelhos = m_dm.doLeAparelhos();
    m_proximoAparelho = 0;
    if (m_aparelhos.isEmpty())
        m_log.doLimpaEAdicionaLog(QStringLiteral("Não existem aparelhos cadastrados e ativos ..."));

    m_log.doAdicionaLog(QStringLiteral("Carregando Fila de Cupons de Venda ..."));
    const QList<TCupomDaFila> vendas = m_dm.fila.aguardando(Letras::kVenda);
    if (vendas.isEmpty()) {
        m_log.doAdicionaLog(QStringLiteral("Não existem Cupons de Venda ..."));
        return;
    }

    const bool concluido =
        m_modo == TModo::Paralelo ? processaEmParalelo(vendas) : processaEmSequencia(vendas);
    if (concluido)
        m_log.doAdicionaLog(QStringLiteral("Finalizando monitoramento de Vendas ..."));
}

bool TPasseDeVendas::processaEmSequencia(const QList<TCupomDaFila>& aVendas)
{
    // Devices no longer driven in parallel need no modules of their own.
    ModulosDosTrabalhadores::liberaTodos();
    TVendaNoAparelho venda(m_dm, m_sat, m_log, kPrefixoDeErro);
    QList<TCupomDaFila> vendas = aVendas;
    QSet<qint32> vistas;
    for (const TCupomDaFila& cupom : vendas)
        vistas.insert(cupom.id);
    const TDuracaoDoPasse duracao;
    for (qsizetype i = 0; i < vendas.size(); ++i) {
        // A copy: the list grows with the sales that arrive meanwhile.
        const TCupomDaFila cupom = vendas.at(i);
        if (InterrupcaoDosPasses::pedida())
            break;
        if (encerraSemEnvio(cupom))
            continue;
        m_sat.defineCupomDaChamada(cupom.id);
        // The device that takes this sale goes on to the next one, if any, without a commit of
        // its own for this sale's end; after the last one it is written alone.
        bool tomada = false;
        while (!tomada && procuraAparelhoLivre(venda)) {
            // A device whose library crashed twice on this sale passes it to the next device.
            if (venda.autoriza(cupom, m_aparelhos[m_proximoAparelho].numeroSerie, true) ==
                TVendaNoAparelho::TDesfecho::Bloqueada)
                ++m_proximoAparelho;
            else
                tomada = true;
        }
        if (!tomada) {
            venda.concluiAdiado();
            semAparelho(cupom.id);
        }
        if (i + 1 == vendas.size() && venda.temFimAdiado())
            acrescentaAsQueChegaram(vendas, vistas, duracao);
    }
    venda.concluiAdiado();
    return true;
}

void TPasseDeVendas::acrescentaAsQueChegaram(QList<TCupomDaFila>& aVendas, QSet<qint32>& aVistas,
                                             const TDuracaoDoPasse& aDuracao)
{
    if (!aDuracao.aceitaMais() || InterrupcaoDosPasses::pedida())
        return;
    QList<TCupomDaFila> aguardando;
    try {
        aguardando = m_dm.fila.aguardando(Letras::kVenda);
    } catch (const EVorantis&) {
        // The held end meets the same database next and reports it.
        return;
    }
    for (const TCupomDaFila& cupom : aguardando) {
        if (!aVistas.contains(cupom.id)) {
            aVistas.insert(cupom.id);
            aVendas.append(cupom);
        }
    }
}

bool TPasseDeVendas::processaEmParalelo(const QList<TCupomDaFila>& aVendas)
{
    QStringList aparelhos;
    for (const TAparelhoSat& aparelho : m_aparelhos)
        aparelhos << aparelho.numeroSerie;
    QList<TCupomDaFila> vendas;
    for (const TCupomDaFila& cupom : aVendas)
        if (!encerraSemEnvio(cupom))
            vendas.append(cupom);

    const TPoolDeAparelhos::TResultado resultado =
        TPoolDeAparelhos(m_log, kPrefixoDeErro).doProcessa(aparelhos, vendas);
    if (!resultado.concluido)
        return false;
    m_aparelhoAfastado = resultado.aparelhoAfastado;
    m_aparelhoPerguntado = resultado.aparelhoPerguntado;
    for (const qint32 id : resultado.semAparelho)
        semAparelho(id);
    return true;
}

bool TPasseDeVendas::procuraAparelhoLivre(TVendaNoAparelho& venda)
{
    for (; m_proximoAparelho < m_aparelhos.size(); ++m_proximoAparelho) {
        const TVendaNoAparelho::TProntidao prontidao =
            venda.preparaAparelho(m_aparelhos[m_proximoAparelho]);
        if (prontidao == TVendaNoAparelho::TProntidao::EmQuarentena ||
            prontidao == TVendaNoAparelho::TProntidao::Pendente ||
            prontidao == TVendaNoAparelho::TProntidao::DeOutroMonitor) {
            m_aparelhoAfastado = true;
            continue;
        }
        m_aparelhoPerguntado = true;
        if (prontidao == TVendaNoAparelho::TProntidao::Livre)
            return true;
    }
    return false;
}

void TPasseDeVendas::semAparelho(qint32 aId)
{
    // Devices set aside are not busy: while no device was asked in the pass, the sale waits
    // without an attempt, so that a quarantine does not give the queue up.
    if (m_aparelhoAfastado && !m_aparelhoPerguntado) {
        m_log.doAdicionaLog(kAguardandoAparelhos);
        return;
    }
    m_log.doAdicionaLog(kAcumulandoTentativas);
    doAplicaRegraDeTentativas(m_dm, aId);
}

bool TPasseDeVendas::encerraSemEnvio(const TCupomDaFila& aCupom)
{
    return EncerramentoSemEnvio::doEncerra(m_dm, m_log, kPrefixoDeErro, aCupom);
}
