/*
 * Runs the recovery step of a pass. It renews this monitor's leases, warns of old claims and turns
 * crash reports into failure counts and quarantines. Then it walks every open claim and asks its
 * device how the session ended. Each claim is checked in order: too many library failures, a
 * running quarantine, another monitor's lease and a device lock held elsewhere each leave the
 * claim in place with a log line. Only past all of them is the device configured and
 * TConclusaoDoCupom asked to resolve the session.
 */
#include "monitor/passes/RecuperacaoDeCupons.h"

#include "common/Erro.h"
#include "common/MetricasDoMonitor.h"
#include "common/PastaBase.h"
#include "config/HelperIni.h"
#include "data/DataModule.h"
#include "data/FilaDeCupons.h"
#include "data/Letras.h"
#include "data/MudancaNaEspera.h"
#include "monitor/LogMonitor.h"
#include "monitor/passes/ConclusaoDoCupom.h"
#include "monitor/passes/PosseAntesDaChamada.h"
#include "monitor/passes/TextosDosPasses.h"
#include "sat/DataModuleSAT.h"
#include "sat/driver/FalhasPendentes.h"
#include "sat/modulo/TravaDoAparelho.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;
using namespace TextosDosPasses;

TRecuperacaoDeCupons::TRecuperacaoDeCupons(Tdm& aDm, TdmSAT& aSat, ILogMonitor& aLog,
                                           const QString& aPrefixoDeErro)
    : m_dm(aDm)
    , m_sat(aSat)
    , m_log(aLog)
    , m_prefixoDeErro(aPrefixoDeErro)
{
}

namespace
{

// A claim older than this has outlived any device call: five minutes, or twice the time a device
// call may take in a host when that is longer.
qint32 idadeDeReivindicacaoAntiga()
{
    // Example: a limit of 120 s gives max(300, 240) = 300 s; 200 s gives 400 s; a limit of zero or
    // less falls back to 120, giving 300 s.
    constexpr qint32 kMinimoS = 300;
    constexpr qint32 kTempoLimitePadraoS = 120;
    const qint32 limite = THelperIni::doLeInteger(
        ChavesIni::kSecaoConfiguracao, ChavesIni::kTempoLimiteAparelho, kTempoLimitePadraoS);
    return qMax(kMinimoS, 2 * (limite > 0 ? limite : kTempoLimitePadraoS));
}

} // namespace

void TRecuperacaoDeCupons::doRecuperaCupons()
{
    // Leases are renewed first, so the claims below are asked under live leases.
    for (const TPosseDoAparelho& posse : m_dm.doRenovaPosses())
        if (posse.assumida)
            m_log.doAdicionaLog(aparelhoAssumido(posse.numeroSerie, posse.outroDono));
    avisaReivindicacoesAntigas();
    // Crashes are counted before any claim is recovered, so a quarantine set here blocks that
    // device's claims in this same pass through doQuarentenaRestante.
    contaFalhasDaBiblioteca();
    for (const TCupomEmAndamento& reivindicacao : m_dm.fila.emAndamento())
        recupera(reivindicacao);
}

void TRecuperacaoDeCupons::avisaReivindicacoesAntigas()
{
    for (const TReivindicacaoAntiga& antiga :
         m_dm.doReivindicacoesAntigas(idadeDeReivindicacaoAntiga()))
        m_log.doAdicionaLog(m_prefixoDeErro + reivindicacaoAntiga(antiga));
}

void TRecuperacaoDeCupons::contaFalhasDaBiblioteca()
{
    for (const FalhasPendentes::TFalha& falha :
         FalhasPendentes::le(PastaBase::sob({u"CrashReports"_s}))) {
        // Before any device is called: a library that crashed the process (or its host) is
        // set aside, so that a crash at every call cannot stop the whole shop.
        if (!falha.numeroSerie.isEmpty()) {
            TMetricasDoMonitor::doProcesso().quedaDaBiblioteca(falha.numeroSerie);
            // The failure is counted against a coupon only when the report names one.
            if (falha.idCupom > 0)
                m_dm.doContaFalhaDoAparelho(falha.numeroSerie, falha.idCupom);
            const QString motivo =
                falha.idCupom > 0
                    ? u"a biblioteca falhou durante uma chamada para o cupom %1"_s.arg(
                          falha.idCupom)
                    : u"a biblioteca falhou durante uma chamada"_s;
            m_log.doAdicionaLog(
                m_prefixoDeErro +
                u"A biblioteca do Aparelho Série %1 falhou "
                "(relatório %2) ..."_s.arg(falha.numeroSerie, QFileInfo(falha.arquivo).fileName()));
            m_log.doAdicionaLog(postoEmQuarentena(
                falha.numeroSerie, m_dm.doQuarentenaDoAparelho(falha.numeroSerie, motivo)));
        }
        // Every report read is marked as registered, including one that names no device and was
        // otherwise skipped.
        FalhasPendentes::marcaRegistrada(falha);
    }
}

void TRecuperacaoDeCupons::recupera(const TCupomEmAndamento& aReivindicacao)
{
    TConclusaoDoCupom::TCupom cupom;
    cupom.id = aReivindicacao.idCupom;
    cupom.sessao = aReivindicacao.sessao;
    cupom.tipo = aReivindicacao.tipo;
    cupom.numeroSerie = aReivindicacao.numeroSerie;
    cupom.descricao = aReivindicacao.descricao();
    // Only a sale counts an attempt; a cancellation does not.
    cupom.contaTentativa = cupom.tipo == Letras::kVenda;
    TMetricasDoMonitor::doProcesso().cupomReivindicado(cupom.id, cupom.tipo);

    // The claim stays as it is and the line is logged again at every pass.
    if (aReivindicacao.falhas >= kFalhasQueBloqueiam) {
        m_log.doAdicionaLog(m_prefixoDeErro + falhasDaBiblioteca(cupom.numeroSerie,
                                                                 aReivindicacao.falhas,
                                                                 cupom.descricao));
        return;
    }
    // A device still in quarantine keeps its claim for a later pass.
    if (const qint32 restante = m_dm.doQuarentenaRestante(cupom.numeroSerie); restante > 0) {
        m_log.doAdicionaLog(m_prefixoDeErro +
                            semResposta(cupom.descricao, cupom.numeroSerie,
                                        emQuarentena(cupom.numeroSerie, restante)));
        return;
    }
    // Asked only under this monitor's live lease: no call another monitor started on the device
    // can still be running.
    if (!garantePosse(m_dm, m_log, cupom.numeroSerie))
        return;
    // EVorantis from the lock, the configuration or the resolution is logged for this claim and
    // recorded as not recovered.
    try {
        // The lock stays held by trava until the end of the try block, across configuration and
        // resolution.
        const std::optional<TTravaDoAparelho> trava = TTravaDoAparelho::tenta(cupom.numeroSerie);
        if (!trava) {
            m_log.doAdicionaLog(m_prefixoDeErro + semResposta(cupom.descricao, cupom.numeroSerie,
                                                              aparelhoEmUso(cupom.numeroSerie)));
            return;
        }
        // The call is tied to the coupon before the device is configured.
        m_sat.defineCupomDaChamada(cupom.id);
        m_sat.doConfiguraSAT(cupom.numeroSerie);
        const bool devolvido =
            TConclusaoDoCupom(m_dm, m_sat, m_log, m_prefixoDeErro).resolveSessao(cupom);
        TMetricasDoMonitor::doProcesso().recuperacao(cupom.id, devolvido);
    } catch (const EVorantis& e) {
        TMetricasDoMonitor::doProcesso().recuperacao(cupom.id, false);
        m_log.doAdicionaLog(m_prefixoDeErro +
                            semResposta(cupom.descricao, cupom.numeroSerie, e.mensagem()));
        // Quarantine only when the SAT module reports the device broke; umaLinha keeps the stored
        // reason on one line.
        if (m_sat.AparelhoQuebrou())
            m_log.doAdicionaLog(postoEmQuarentena(
                cupom.numeroSerie,
                m_dm.doQuarentenaDoAparelho(cupom.numeroSerie, umaLinha(e.mensagem()))));
    }
}
