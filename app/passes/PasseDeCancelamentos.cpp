/*
 * Runs the cancellation pass. It loads the cancellation queue and, for each coupon, loads the
 * device whose serial the coupon names, sends it the coupon's XML_ENVIADO to cancel and writes the
 * device's answer to the row. vIdCupom holds the current coupon's id for every helper.
 * processaCancelamento returns true when the coupon must go through the attempts rule: device not
 * registered or busy. Only EVorantis is caught at the top, ending the pass with a prefixed line.
 */
#include "app/passes/PasseDeCancelamentos.h"

#include "app/LogMonitor.h"
#include "app/passes/Tentativas.h"
#include "app/passes/TextosDosPasses.h"
#include "common/Erro.h"
#include "data/DataModule.h"
#include "data/Letras.h"
#include "sat/DataModuleSAT.h"

using namespace TextosDosPasses;

TPasseDeCancelamentos::TPasseDeCancelamentos(Tdm& aDm, TdmSAT& aSat, ILogMonitor& aLog)
    : m_dm(aDm)
    , m_sat(aSat)
    , m_log(aLog)
{
}

void TPasseDeCancelamentos::doProcessaCancelamentos()
{
    try {
        processaFila();
    } catch (const EVorantis& e) {
        m_log.doAdicionaLog(QStringLiteral("[ERRO MONITOR CANCELAMENTOS] ") + e.mensagem());
    }
}

void TPasseDeCancelamentos::processaFila()
{
    m_log.doAdicionaLog(QStringLiteral("Carregando Fila de Cupons para Cancelamento ..."));
    m_dm.doCarregaFila(Letras::kCancelamento);
    TConsulta& fila = m_dm.qryCupom;
    if (fila.IsEmpty()) {
        m_log.doAdicionaLog(QStringLiteral("Não existem Cupons para Cancelar ..."));
        return;
    }

    // The helpers read from qryCupom's current row, so the cursor must stay on this coupon until
    // it is handled.
    for (; !fila.Eof(); fila.Next()) {
        vIdCupom = fila.FieldByName(QStringLiteral("ID")).AsInteger();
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
    const QString numeroSerieSat = campoDoCancelamento(QStringLiteral("NUMERO_SERIE_SAT"));
    m_dm.doCarregaAparelhoEspecifico(numeroSerieSat);
    TConsulta& aparelho = m_dm.qryAparelhoSAT;
    if (aparelho.IsEmpty()) {
        naoCadastrado(numeroSerieSat);
        return true;
    }

    m_sat.doConfiguraSAT(QString());
    // Counted before asking whether the device is free, so a busy device also records an attempt
    // here.
    m_dm.doIncrementaTentativas(vIdCupom);
    const QString numeroSerie = aparelho.FieldByName(QStringLiteral("NUMERO_SERIE")).AsString();
    if (!m_sat.doAparelhoEstaLivre()) {
        m_log.doAdicionaLog(aparelhoOcupado(numeroSerie));
        return true;
    }
    // Bumped before the cancellation is sent, so it counts even when the cancellation then fails.
    m_dm.doIncrementaAutorizacoes(numeroSerie);
    cancela();
    return false;
}

void TPasseDeCancelamentos::naoCadastrado(const QString& aNumeroSerie)
{
    // The line and the three updates go together, in this order; a failure of any of them ends
    // the pass with the updates made before it in place.
    m_log.doAdicionaLog(QStringLiteral("Aparelho SAT ") + aNumeroSerie +
                        QStringLiteral(" não cadastrado ..."));
    m_dm.doIncrementaTentativas(vIdCupom);
    m_dm.doAtualizaStatusCupomProcessamento(vIdCupom, Letras::kProcessado, Letras::kErro);
    m_dm.doAtualizaMensagem(vIdCupom, QStringLiteral("APARELHO ") + aNumeroSerie +
                                          QStringLiteral(" NÃO CADASTRADO PARA CANCELAMENTO"));
}

void TPasseDeCancelamentos::cancela()
{
    // Any EVorantis while sending or writing marks the row processed with error, carrying the
    // message; cancela still reports success to its caller, so the attempts rule is not applied.
    try {
        m_log.doAdicionaLog(QStringLiteral("Cancelando Venda ") +
                            campoDoCancelamento(QStringLiteral("N_VENDA")) +
                            QStringLiteral(" ..."));
        m_sat.doCancelaCupom(campoDoCancelamento(QStringLiteral("XML_ENVIADO")));
        m_log.doAdicionaLog(kGravandoDados);
        m_dm.doAtualizaDadosCupom(vIdCupom, m_sat.NumeroCupomCanc(), m_sat.NumeroSerie(),
                                  m_sat.NumeroSessao(), m_sat.Retorno(), m_sat.ChaveCupomCanc(),
                                  m_sat.XMLAutorizadoCanc(), m_sat.Mensagem());
        // The status becomes finished only after the answer was written.
        m_dm.doAtualizaStatusCupomProcessamento(vIdCupom, Letras::kProcessado, Letras::kFinalizado);
    } catch (const EVorantis& e) {
        m_dm.doAtualizaStatusCupomProcessamento(vIdCupom, Letras::kProcessado, Letras::kErro);
        m_dm.doAtualizaMensagem(vIdCupom, e.mensagem());
    }
}

QString TPasseDeCancelamentos::campoDoCancelamento(const QString& aCampo) const
{
    return m_dm.qryCupom.FieldByName(aCampo).AsString();
}
