#include "monitor/passes/VendaNoAparelho.h"

#include "common/Erro.h"
#include "common/PontosDeMorte.h"
#include "data/DataModule.h"
#include "data/Letras.h"
#include "monitor/LogMonitor.h"
#include "monitor/passes/ConclusaoDoCupom.h"
#include "monitor/passes/EncerramentoSemEnvio.h"
#include "monitor/passes/PosseAntesDaChamada.h"
#include "monitor/passes/TextosDosPasses.h"
#include "sat/DataModuleSAT.h"

using namespace Qt::StringLiterals;
using namespace TextosDosPasses;

TVendaNoAparelho::TVendaNoAparelho(Tdm& aDm, TdmSAT& aSat, ILogMonitor& aLog,
                                   const QString& aPrefixoDeErro)
    : m_dm(aDm)
    , m_sat(aSat)
    , m_log(aLog)
    , m_prefixoDeErro(aPrefixoDeErro)
{
}

TVendaNoAparelho::TProntidao TVendaNoAparelho::preparaAparelho(const QString& aNumeroSerie,
                                                               bool aPeloCursor)
{
    m_trava.reset();
    // The device's row is read again before every set-up; a database that cannot give it is the
    // pass's failure, not the device's.
    if (!aPeloCursor)
        m_dm.doCarregaAparelhoEspecifico(aNumeroSerie);
    const Tdm::TSituacaoDoAparelho situacao = m_dm.doSituacaoDoAparelho(aNumeroSerie);
    if (situacao.quarentena > 0) {
        m_log.doAdicionaLog(emQuarentena(aNumeroSerie, situacao.quarentena));
        return TProntidao::EmQuarentena;
    }
    if (!situacao.outroDono.isEmpty()) {
        m_log.doAdicionaLog(
            deOutroMonitor(aNumeroSerie, situacao.outroDono, situacao.segundosDoOutro));
        return TProntidao::DeOutroMonitor;
    }
    if (situacao.reivindicacoes > 0) {
        m_log.doAdicionaLog(aparelhoPendente(aNumeroSerie, situacao.sessaoReivindicada));
        return TProntidao::Pendente;
    }
    if (!garantePosse(m_dm, m_log, aNumeroSerie, situacao))
        return TProntidao::DeOutroMonitor;
    bool configurado = false;
    try {
        m_trava = TTravaDoAparelho::tenta(aNumeroSerie);
        if (!m_trava) {
            m_log.doAdicionaLog(aparelhoEmUso(aNumeroSerie));
            return TProntidao::EmUso;
        }
        m_log.doAdicionaLog(u"Configurando Aparelho SAT ..."_s);
        if (!aPeloCursor && m_dm.qryAparelhoSAT.IsEmpty())
            throw EVorantis(u"Aparelho "_s + aNumeroSerie + u" não encontrado !"_s);
        m_sat.doConfiguraSAT(QString());
        configurado = true;
        if (m_sat.doAparelhoEstaLivre())
            return TProntidao::Livre;
        m_trava.reset();
        m_log.doAdicionaLog(aparelhoOcupado(aNumeroSerie));
        return TProntidao::Ocupado;
    } catch (const EVorantis& e) {
        // A device that cannot be prepared or asked is passed over like a busy one, so that the
        // others still serve the queue.
        m_trava.reset();
        m_log.doAdicionaLog(m_prefixoDeErro + e.mensagem());
        // A device that cannot be set up, or whose host crashed or hung while it was asked,
        // is set aside for a while instead of being tried again for every sale.
        if (!configurado || m_sat.AparelhoQuebrou())
            afasta(aNumeroSerie, e.mensagem());
        return TProntidao::Falhou;
    }
}

void TVendaNoAparelho::afasta(const QString& aNumeroSerie, const QString& aMotivo)
{
    m_log.doAdicionaLog(postoEmQuarentena(
        aNumeroSerie, m_dm.doQuarentenaDoAparelho(aNumeroSerie, umaLinha(aMotivo))));
}

TVendaNoAparelho::TDesfecho TVendaNoAparelho::autoriza(const TVendaNaFila& aVenda,
                                                       const QString& aNumeroSerie)
{
    struct Soltura {
        std::optional<TTravaDoAparelho>& trava;
        ~Soltura() { trava.reset(); }
    } soltura{m_trava};

    TConclusaoDoCupom::TCupom cupom;
    cupom.id = aVenda.id;
    cupom.tipo = Letras::kVenda;
    cupom.descricao = u"Venda "_s + aVenda.nVenda;
    cupom.numeroSerie = aNumeroSerie;
    cupom.sessao = m_sat.doReservaSessao(m_dm.doSessoesRecentes(cupom.numeroSerie));
    const TReserva documento =
        m_dm.doReservaCupom(aVenda.id, Letras::kVenda, cupom.numeroSerie, cupom.sessao);
    if (documento.situacao == TReserva::TSituacao::Bloqueado) {
        m_log.doAdicionaLog(m_prefixoDeErro +
                            falhasDaBiblioteca(aNumeroSerie, documento.falhas, cupom.descricao));
        return TDesfecho::Bloqueada;
    }
    if (documento.situacao == TReserva::TSituacao::AparelhoPendente) {
        m_log.doAdicionaLog(aparelhoPendente(aNumeroSerie, cupom.sessao));
        return TDesfecho::Bloqueada;
    }
    if (documento.situacao == TReserva::TSituacao::DeOutroMonitor) {
        m_log.doAdicionaLog(
            deOutroMonitor(aNumeroSerie, documento.posse.outroDono, documento.posse.segundos));
        return TDesfecho::Bloqueada;
    }
    if (documento.situacao == TReserva::TSituacao::Encerrado) {
        m_log.doAdicionaLog(
            EncerramentoSemEnvio::linha(m_prefixoDeErro, cupom.descricao, documento.encerramento));
        return TDesfecho::Tratada;
    }
    if (!documento) {
        m_log.doAdicionaLog(emOutroMonitor(cupom.descricao));
        return TDesfecho::Tratada;
    }

    PontosDeMorte::passa(PontosDeMorte::kReservaGravada);
    TConclusaoDoCupom conclusao(m_dm, m_sat, m_log, m_prefixoDeErro);
    try {
        m_log.doAdicionaLog(u"Autorizando Venda "_s + aVenda.nVenda + u" ..."_s);
        PontosDeMorte::passa(PontosDeMorte::kAntesDaChamada);
        m_sat.doAutorizaCupom(*documento);
    } catch (const EVorantis& e) {
        const bool quebrou = m_sat.AparelhoQuebrou();
        conclusao.trataFalha(cupom, e.mensagem());
        if (!quebrou)
            return TDesfecho::Tratada;
        afasta(aNumeroSerie, e.mensagem());
        return TDesfecho::Afastado;
    }
    PontosDeMorte::passa(PontosDeMorte::kRespostaRecebida);
    m_log.doAdicionaLog(kGravandoDados);
    conclusao.gravaAutorizacao(cupom);
    PontosDeMorte::passa(PontosDeMorte::kFimGravado);
    return TDesfecho::Tratada;
}
