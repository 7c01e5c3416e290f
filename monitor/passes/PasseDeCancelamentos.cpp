#include "monitor/passes/PasseDeCancelamentos.h"

#include "common/Erro.h"
#include "data/DataModule.h"
#include "data/Letras.h"
#include "monitor/LogMonitor.h"
#include "monitor/passes/ConclusaoDoCupom.h"
#include "monitor/passes/EncerramentoSemEnvio.h"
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
    try {
        processaFila();
    } catch (const EVorantis& e) {
        m_log.doAdicionaLog(kPrefixoDeErro + e.mensagem());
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

    for (; !fila.Eof() && !InterrupcaoDosPasses::pedida(); fila.Next()) {
        vIdCupom = fila.FieldByName(QStringLiteral("ID")).AsInteger();
        if (EncerramentoSemEnvio::doEncerra(m_dm, m_log, kPrefixoDeErro, vIdCupom,
                                            QStringLiteral("Cancelamento da Venda ") +
                                                campoDoCancelamento(QStringLiteral("N_VENDA"))))
            continue;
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
        return false;
    }

    const QString numeroSerie = aparelho.FieldByName(QStringLiteral("NUMERO_SERIE")).AsString();
    // Held until the cancellation is ended. A device in use elsewhere leaves the cancellation
    // waiting without an attempt: its device has not answered anything.
    std::optional<TTravaDoAparelho> trava;
    m_sat.defineCupomDaChamada(vIdCupom);
    // A device set aside, or with an unresolved claim, leaves its cancellations waiting without
    // an attempt.
    const Tdm::TSituacaoDoAparelho situacao = m_dm.doSituacaoDoAparelho(numeroSerie);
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
        m_sat.doConfiguraSAT(QString());
    } catch (const EVorantis& e) {
        // A device that cannot be prepared leaves its cancellations waiting, and is set aside;
        // the others go on.
        m_log.doAdicionaLog(kPrefixoDeErro + e.mensagem());
        afasta(numeroSerie, e.mensagem());
        return false;
    }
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
        if (m_sat.AparelhoQuebrou())
            afasta(numeroSerie, e.mensagem());
        return false;
    }
    if (!livre) {
        m_log.doAdicionaLog(aparelhoOcupado(numeroSerie));
        return true;
    }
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
        TMudancaNaEspera mudanca = regraDeTentativas(contado);
        ++mudanca.maisTentativas;
        if (mudanca.statusCupom.isEmpty()) {
            mudanca.statusCupom = Letras::kErro;
            mudanca.mensagem = mensagem;
        }
        return mudanca;
    });
}

void TPasseDeCancelamentos::cancela(const QString& aNumeroSerie)
{
    TConclusaoDoCupom::TCupom cupom;
    cupom.id = vIdCupom;
    cupom.tipo = Letras::kCancelamento;
    cupom.descricao =
        QStringLiteral("Cancelamento da Venda ") + campoDoCancelamento(QStringLiteral("N_VENDA"));
    cupom.numeroSerie = aNumeroSerie;
    cupom.contaTentativa = false;
    cupom.sessao = m_sat.doReservaSessao(m_dm.doSessoesRecentes(aNumeroSerie));
    const TReserva documento =
        m_dm.doReservaCupom(vIdCupom, Letras::kCancelamento, aNumeroSerie, cupom.sessao);
    if (documento.situacao == TReserva::TSituacao::Encerrado) {
        m_log.doAdicionaLog(
            EncerramentoSemEnvio::linha(kPrefixoDeErro, cupom.descricao, documento.encerramento));
        return;
    }
    if (documento.situacao == TReserva::TSituacao::AparelhoPendente) {
        m_log.doAdicionaLog(aparelhoPendente(aNumeroSerie, cupom.sessao));
        return;
    }
    if (documento.situacao == TReserva::TSituacao::Bloqueado) {
        m_log.doAdicionaLog(kPrefixoDeErro +
                            falhasDaBiblioteca(aNumeroSerie, documento.falhas, cupom.descricao));
        return;
    }
    if (documento.situacao == TReserva::TSituacao::DeOutroMonitor) {
        m_log.doAdicionaLog(
            deOutroMonitor(aNumeroSerie, documento.posse.outroDono, documento.posse.segundos));
        return;
    }
    if (!documento) {
        m_log.doAdicionaLog(emOutroMonitor(cupom.descricao));
        return;
    }

    TConclusaoDoCupom conclusao(m_dm, m_sat, m_log, kPrefixoDeErro);
    try {
        m_log.doAdicionaLog(QStringLiteral("Cancelando Venda ") +
                            campoDoCancelamento(QStringLiteral("N_VENDA")) +
                            QStringLiteral(" ..."));
        m_sat.doCancelaCupom(*documento);
    } catch (const EVorantis& e) {
        const bool quebrou = m_sat.AparelhoQuebrou();
        conclusao.trataFalha(cupom, e.mensagem());
        if (quebrou)
            afasta(aNumeroSerie, e.mensagem());
        return;
    }
    m_log.doAdicionaLog(kGravandoDados);
    conclusao.gravaAutorizacao(cupom);
}

void TPasseDeCancelamentos::afasta(const QString& aNumeroSerie, const QString& aMotivo)
{
    m_log.doAdicionaLog(postoEmQuarentena(
        aNumeroSerie, m_dm.doQuarentenaDoAparelho(aNumeroSerie, umaLinha(aMotivo))));
}

QString TPasseDeCancelamentos::campoDoCancelamento(const QString& aCampo) const
{
    return m_dm.qryCupom.FieldByName(aCampo).AsString();
}
