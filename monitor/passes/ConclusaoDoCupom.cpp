/*
 * Ends a claimed coupon row from what the SAT module reports: authorised results through
 * fila.finaliza, with a partial end when a value is refused; refusals and failures before the
 * device as errors; and uncertain sends by asking the device about the session. resolveSessao
 * turns the device's account into an end, a release back to the queue, or a log line that leaves
 * the claim in place. Every path reads the module state left by its latest command, so these calls
 * belong before the module's next one.
 */
#include "monitor/passes/ConclusaoDoCupom.h"

#include "common/Erro.h"
#include "data/DataModule.h"
#include "data/Letras.h"
#include "monitor/LogMonitor.h"
#include "monitor/passes/Tentativas.h"
#include "monitor/passes/TextosDosPasses.h"
#include "sat/DataModuleSAT.h"

using namespace Qt::StringLiterals;
using namespace TextosDosPasses;

TConclusaoDoCupom::TConclusaoDoCupom(Tdm& aDm, TdmSAT& aSat, ILogMonitor& aLog,
                                     const QString& aPrefixoDeErro)
    : m_dm(aDm)
    , m_sat(aSat)
    , m_log(aLog)
    , m_prefixoDeErro(aPrefixoDeErro)
{
}

void TConclusaoDoCupom::gravaAutorizacao(const TCupom& aCupom)
{
    // Reading and writing in one step keeps the results and ChaveDaResposta from the same module
    // call.
    gravaResultado(aCupom, leResultado(aCupom), m_sat.ChaveDaResposta());
}

TResultadoCupom TConclusaoDoCupom::leResultado(const TCupom& aCupom)
{
    // A failed copy is only logged; the results are still read and written.
    if (!m_sat.FalhaDeCopia().isEmpty())
        m_log.doAdicionaLog(m_prefixoDeErro + falhaNaCopia(m_sat.FalhaDeCopia()));
    return m_sat.resultado(aCupom.tipo);
}

void TConclusaoDoCupom::gravaResultado(const TCupom& aCupom, const TResultadoCupom& aResultado,
                                       const QString& aChaveDaResposta)
{
    try {
        // Only a refused value leads to the partial end; any other failure reaches the caller with
        // the claim left open.
        m_dm.fila.finaliza(aCupom.id, aCupom.sessao, aResultado, aCupom.contaTentativa);
    } catch (const EValorRecusado& e) {
        gravaAutorizadoEmPartes(aCupom, aResultado, aChaveDaResposta, e.mensagem());
    }
}

void TConclusaoDoCupom::gravaAutorizadoSemDocumento(const TCupom& aCupom, const QString& aMotivo)
{
    // What the answer itself names; the document, and what comes from it, could not be read.
    TResultadoCupom r;
    // Only fields the answer itself gives are set; the rest keep their defaults.
    r.chave = m_sat.ChaveDaResposta();
    r.serie = aCupom.numeroSerie.toLongLong();
    r.sessao = aCupom.sessao;
    r.retorno = m_sat.Retorno();
    gravaAutorizadoEmPartes(aCupom, r, m_sat.ChaveDaResposta(), aMotivo);
}

void TConclusaoDoCupom::gravaAutorizadoEmPartes(const TCupom& aCupom, const TResultadoCupom& aR,
                                                const QString& aChaveDaResposta,
                                                const QString& aMotivo)
{
    // An authorised coupon ends "F" with whatever the row can take: a point of sale that sees
    // "E" may sell again, and the device already issued this coupon.
    const QString chave = aR.chave.isEmpty() ? aChaveDaResposta : aR.chave;
    // What the row could not take comes back and is named in the log line with the reason.
    const QStringList naoGravados =
        m_dm.fila.finalizaEmPartes(aCupom.id, aCupom.sessao, aR, aCupom.contaTentativa,
                                   autorizadoEmPartes(aCupom.numeroSerie, chave));
    m_log.doAdicionaLog(m_prefixoDeErro +
                        autorizadoSemResultado(aCupom.numeroSerie, chave, naoGravados, aMotivo));
}

void TConclusaoDoCupom::trataFalha(const TCupom& aCupom, const QString& aMensagem)
{
    // Only an uncertain outcome asks the device; a known one ends the row "P" / "E" at once.
    if (m_sat.desfechoDoEnvio() != TDesfechoDoEnvio::Incerto) {
        m_dm.fila.finalizaComErro(aCupom.id, aCupom.sessao, aMensagem, aCupom.contaTentativa);
        return;
    }
    m_log.doAdicionaLog(m_prefixoDeErro + aMensagem);
    // Attempts are counted only when the row went back to the queue and this coupon counts them; a
    // cancellation's were counted earlier.
    if (resolveSessao(aCupom) && aCupom.contaTentativa)
        doAplicaRegraDeTentativas(m_dm, aCupom.id);
}

bool TConclusaoDoCupom::resolveSessao(const TCupom& aCupom)
{
    m_log.doAdicionaLog(consultandoSessao(aCupom.numeroSerie, aCupom.sessao, aCupom.descricao));
    // Used only when the query returns; every failure leaves through the catch.
    TDesfechoDaSessao desfecho{};
    try {
        desfecho = m_sat.doConsultaSessao(aCupom.sessao, aCupom.tipo);
    } catch (const EVorantis& e) {
        // An authorising answer whose document cannot be read will never read better.
        if (m_sat.AutorizouSessao(aCupom.sessao, aCupom.tipo)) {
            gravaAutorizadoSemDocumento(aCupom, e.mensagem());
            return false;
        }
        m_log.doAdicionaLog(m_prefixoDeErro +
                            semResposta(aCupom.descricao, aCupom.numeroSerie, e.mensagem()));
        return false;
    }
    switch (desfecho) {
    case TDesfechoDaSessao::Autorizado:
        // The recovered document is compared with the queued one; any difference means the session
        // carried another coupon, so nothing is written and the claim stays.
        if (const QString diferencas =
                m_sat.DiferencasDoRecuperado(aCupom.tipo, m_dm.fila.documento(aCupom.id));
            !diferencas.isEmpty()) {
            m_log.doAdicionaLog(m_prefixoDeErro +
                                semResposta(aCupom.descricao, aCupom.numeroSerie,
                                            outroDocumento(aCupom.sessao, diferencas)));
            return false;
        }
        m_log.doAdicionaLog(recuperado(aCupom.descricao, aCupom.numeroSerie, aCupom.sessao));
        m_log.doAdicionaLog(kGravandoDados);
        gravaAutorizacao(aCupom);
        return false;
    case TDesfechoDaSessao::Recusado:
        // The row ends with the device's own refusal message.
        m_dm.fila.finalizaComErro(aCupom.id, aCupom.sessao, m_sat.MensagemDaRecusa(aCupom.tipo),
                                  aCupom.contaTentativa);
        return false;
    case TDesfechoDaSessao::OutraSessaoFiscal:
        // Another fiscal session counts as never received only when the claimed session lies
        // before the device's last one; otherwise the claim stays and the log says why.
        if (!m_dm.doSessaoAnteriorAReserva(aCupom.numeroSerie, aCupom.sessao,
                                           m_sat.UltimaSessaoFiscal())) {
            m_log.doAdicionaLog(
                m_prefixoDeErro +
                semResposta(aCupom.descricao, aCupom.numeroSerie,
                            ultimaSessaoAlheia(aCupom.sessao, m_sat.UltimaSessaoFiscal())));
            return false;
        }
        // Falls through so such a session is released like one never received.
        [[fallthrough]];
    case TDesfechoDaSessao::NaoRecebido:
        m_log.doAdicionaLog(naoRecebido(aCupom.descricao, aCupom.numeroSerie));
        // The row goes back to the queue; true lets trataFalha count the attempt.
        m_dm.fila.libera(aCupom.id, aCupom.sessao);
        return true;
    }
    // Reached only by a value outside the listed cases.
    return false;
}
