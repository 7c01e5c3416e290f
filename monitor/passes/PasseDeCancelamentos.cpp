/*
 * Runs the cancellation queue one row at a time on one persistence module and one SAT module.
 * processaFila loads the waiting cancellations and, for each one, either ends it without sending
 * or calls processaCancelamento. processaCancelamento checks the row's device, takes ownership and
 * the device lock, configures the SAT module, counts an attempt, and sends only to a free device.
 * Its result tells processaFila whether to apply the attempts rule. The row in hand is kept in
 * members so the helpers all read the same row.
 */
#include "monitor/passes/PasseDeCancelamentos.h"

#include "common/Erro.h"
#include "data/DataModule.h"
#include "data/Letras.h"
#include "monitor/LogMonitor.h"
#include "monitor/passes/EncerramentoSemEnvio.h"
#include "monitor/passes/EnvioDoCupom.h"
#include "monitor/passes/Interrupcao.h"
#include "monitor/passes/PosseAntesDaChamada.h"
#include "monitor/passes/Tentativas.h"
#include "monitor/passes/TextosDosPasses.h"
#include "sat/DataModuleSAT.h"
#include "sat/modulo/TravaDoAparelho.h"

using namespace TextosDosPasses;

namespace
{

const QString kPrefixoDeErro = QStringLiteral("[ERRO MONITOR CANCELAMENTOS] ");

} // namespace

TPasseDeCancelamentos::TPasseDeCancelamentos(Tdm& aDm, TdmSAT& aSat, ILogMonitor& aLog)
    : m_dm(aDm)
    , m_sat(aSat)
    , m_log(aLog)
{
}

void TPasseDeCancelamentos::doProcessaCancelamentos()
{
    // Only the program's own exceptions are caught here: one such failure is logged and ends the
    // remaining cancellations of this pass.
    try {
        processaFila();
    } catch (const EVorantis& e) {
        m_log.doAdicionaLog(kPrefixoDeErro + e.mensagem());
    }
}

void TPasseDeCancelamentos::processaFila()
{
    m_log.doAdicionaLog(QStringLiteral("Carregando Fila de Cupons para Cancelamento ..."));
    const QList<TCupomDaFila> cancelamentos = m_dm.fila.aguardando(Letras::kCancelamento);
    if (cancelamentos.isEmpty()) {
        m_log.doAdicionaLog(QStringLiteral("Não existem Cupons para Cancelar ..."));
        return;
    }

    for (const TCupomDaFila& cancelamento : cancelamentos) {
        // This is checked before each row, so a stop request takes effect between cancellations,
        // never during one.
        if (InterrupcaoDosPasses::pedida())
            break;
        m_cancelamento = cancelamento;
        vIdCupom = cancelamento.id;
        if (EncerramentoSemEnvio::doEncerra(m_dm, m_log, kPrefixoDeErro, cancelamento))
            continue;
        // This is true only when the device was busy. The not-registered path has already applied
        // the attempts rule itself, so it returns false and the row is not counted twice.
        if (processaCancelamento()) {
            m_log.doAdicionaLog(kAcumulandoTentativas);
            doAplicaRegraDeTentativas(m_dm, vIdCupom);
        }
    }
    m_log.doAdicionaLog(QStringLiteral("Finalizando monitoramento de Cancelamentos ..."));
}

bool TPasseDeCancelamentos::processaCancelamento()
{
    m_log.doLimpaEAdicionaLog(kCarregandoAparelhos);
    const std::optional<TAparelhoSat> aparelho = m_dm.doLeAparelho(m_cancelamento.numeroSerieSat);
    if (!aparelho) {
        naoCadastrado(m_cancelamento.numeroSerieSat);
        return false;
    }

    const QString numeroSerie = aparelho->numeroSerie;
    // Held until the cancellation is ended. A device in use elsewhere leaves the cancellation
    // waiting without an attempt: its device has not answered anything.
    std::optional<TTravaDoAparelho> trava;
    m_sat.defineCupomDaChamada(vIdCupom);
    // A device set aside, or with an unresolved claim, leaves its cancellations waiting without
    // an attempt.
    const Tdm::TSituacaoDoAparelho situacao = m_dm.doSituacaoDoAparelho(numeroSerie);
    // Quarantine is checked first, so a quarantined device is reported as quarantined even if
    // another monitor also owns it.
    if (situacao.quarentena > 0) {
        m_log.doAdicionaLog(emQuarentena(numeroSerie, situacao.quarentena));
        return false;
    }
    if (!situacao.outroDono.isEmpty()) {
        m_log.doAdicionaLog(
            deOutroMonitor(numeroSerie, situacao.outroDono, situacao.segundosDoOutro));
        return false;
    }
    if (situacao.reivindicacoes > 0) {
        m_log.doAdicionaLog(aparelhoPendente(numeroSerie, situacao.sessaoReivindicada));
        return false;
    }
    if (!garantePosse(m_dm, m_log, numeroSerie, situacao))
        return false;
    try {
        trava = TTravaDoAparelho::tenta(numeroSerie);
        if (!trava) {
            m_log.doAdicionaLog(aparelhoEmUso(numeroSerie));
            return false;
        }
        m_sat.doConfiguraSAT(*aparelho);
    } catch (const EVorantis& e) {
        // A device that cannot be prepared leaves its cancellations waiting, and is set aside;
        // the others go on.
        m_log.doAdicionaLog(kPrefixoDeErro + e.mensagem());
        afasta(numeroSerie, e.mensagem());
        return false;
    }
    // The attempt is counted only after the device is locked and configured, and before the free
    // check. So a failure or a busy answer from the device still leaves one more attempt on the
    // row.
    m_dm.doMudaCupomEmEspera(vIdCupom, [](const TCupomEmEspera&) {
        TMudancaNaEspera mudanca;
        mudanca.maisTentativas = 1;
        return mudanca;
    });
    bool livre = false;
    try {
        livre = m_sat.doAparelhoEstaLivre();
    } catch (const EVorantis& e) {
        m_log.doAdicionaLog(kPrefixoDeErro + e.mensagem());
        // Only a device whose library broke is quarantined. Any other failure here just leaves the
        // row, with its attempt already counted.
        if (m_sat.AparelhoQuebrou())
            afasta(numeroSerie, e.mensagem());
        return false;
    }
    if (!livre) {
        m_log.doAdicionaLog(aparelhoOcupado(numeroSerie));
        // A busy device sends the row through the attempts rule in processaFila, on top of the
        // attempt counted above.
        return true;
    }
    // The sending path returns false, so the attempts step is skipped after a send.
    cancela(numeroSerie);
    return false;
}

void TPasseDeCancelamentos::naoCadastrado(const QString& aNumeroSerie)
{
    m_log.doAdicionaLog(QStringLiteral("Aparelho SAT ") + aNumeroSerie +
                        QStringLiteral(" não cadastrado ..."));
    m_log.doAdicionaLog(kAcumulandoTentativas);
    // The row ends with the not-registered message and then still goes through the attempts
    // rule, whose giving up wins; both in the one guarded change, so that a row that another
    // monitor claimed or ended meanwhile is left as it is.
    const QString mensagem = QStringLiteral("APARELHO ") + aNumeroSerie +
                             QStringLiteral(" NÃO CADASTRADO PARA CANCELAMENTO");
    m_dm.doMudaCupomEmEspera(vIdCupom, [&](const TCupomEmEspera& aCupom) {
        TCupomEmEspera contado = aCupom;
        ++contado.tentativas;
        // The rule sees the count as it will be after this attempt: a row at 2 tentativas is
        // judged at 3. The ++maisTentativas below adds that attempt to the change.
        TMudancaNaEspera mudanca = regraDeTentativas(contado);
        ++mudanca.maisTentativas;
        // The row becomes an error with the not-registered message only when the rule set no
        // status.
        if (mudanca.statusCupom.isEmpty()) {
            mudanca.statusCupom = Letras::kErro;
            mudanca.mensagem = mensagem;
        }
        return mudanca;
    });
}

void TPasseDeCancelamentos::cancela(const QString& aNumeroSerie)
{
    TEnvioDoCupom(m_dm, m_sat, m_log, kPrefixoDeErro).envia(m_cancelamento, aNumeroSerie);
}

void TPasseDeCancelamentos::afasta(const QString& aNumeroSerie, const QString& aMotivo)
{
    // The reason is turned into one line before it is stored. The log reports the value that the
    // quarantine call returns.
    m_log.doAdicionaLog(postoEmQuarentena(
        aNumeroSerie, m_dm.doQuarentenaDoAparelho(aNumeroSerie, umaLinha(aMotivo))));
}
