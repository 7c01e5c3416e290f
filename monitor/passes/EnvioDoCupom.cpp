/*
 * Sends one coupon to its device: draws a session, writes the claim (alone, in one transaction
 * with the previous coupon's held-back end, or while a probe runs on another thread), calls the
 * device, then ends the row through TConclusaoDoCupom. In a chain, an authorised coupon's end is
 * kept in TEncadeamento::fim and the next claim takes it as anterior. PontosDeMorte::passa marks
 * each step between writes and the call.
 */
#include "monitor/passes/EnvioDoCupom.h"

#include "common/Erro.h"
#include "common/PontosDeMorte.h"
#include "data/DataModule.h"
#include "data/Letras.h"
#include "data/PosseDoAparelho.h"
#include "monitor/LogMonitor.h"
#include "monitor/passes/ConclusaoDoCupom.h"
#include "monitor/passes/EncerramentoSemEnvio.h"
#include "monitor/passes/TextosDosPasses.h"
#include "sat/DataModuleSAT.h"

#include <future>

using namespace Qt::StringLiterals;
using namespace TextosDosPasses;

TEnvioDoCupom::TEnvioDoCupom(Tdm& aDm, TdmSAT& aSat, ILogMonitor& aLog,
                             const QString& aPrefixoDeErro)
    : m_dm(aDm)
    , m_sat(aSat)
    , m_log(aLog)
    , m_prefixoDeErro(aPrefixoDeErro)
{
}

TEnvioDoCupom::TDesfecho TEnvioDoCupom::envia(const TCupomDaFila& aCupom,
                                              const QString& aNumeroSerie)
{
    // A single send is a chain with no previous end, no probe and no deferral, so both overloads
    // share one path.
    TEncadeamento sozinho;
    return envia(aCupom, aNumeroSerie, sozinho);
}

TEnvioDoCupom::TDesfecho TEnvioDoCupom::envia(const TCupomDaFila& aCupom,
                                              const QString& aNumeroSerie,
                                              TEncadeamento& aEncadeamento)
{
    const bool venda = aCupom.tipo == Letras::kVenda;
    TConclusaoDoCupom::TCupom cupom;
    cupom.id = aCupom.id;
    cupom.tipo = aCupom.tipo;
    cupom.descricao = aCupom.descricao();
    cupom.numeroSerie = aNumeroSerie;
    // Only a sale counts its attempt when its row ends.
    cupom.contaTentativa = venda;
    cupom.sessao = m_sat.doReservaSessao(m_dm.doSessoesRecentes(aNumeroSerie));
    // Started before the claim renews the lease, so that the lease is never taken for younger
    // than it is.
    QElapsedTimer desdeAReserva;
    desdeAReserva.start();
    bool livre = true;
    // Without a probe, livre stays true.
    const TReserva reserva =
        aEncadeamento.sonda
            ? reservaSondando(aCupom, aNumeroSerie, cupom.sessao, aEncadeamento, livre)
            : this->reserva(aCupom, aNumeroSerie, cupom.sessao, aEncadeamento);
    if (!reserva)
        return naoReservado(reserva, aCupom, aNumeroSerie, cupom.sessao);

    PontosDeMorte::passa(PontosDeMorte::kReservaGravada);
    // The probe reported the device unusable: the claim just written is released and the coupon
    // stays unsent.
    if (!livre) {
        m_dm.fila.libera(aCupom.id, cupom.sessao);
        return TDesfecho::NaoEnviado;
    }
    if (aEncadeamento.sonda)
        m_sat.doReservaSessaoSorteada(cupom.sessao);
    TConclusaoDoCupom conclusao(m_dm, m_sat, m_log, m_prefixoDeErro);
    try {
        m_log.doAdicionaLog((venda ? u"Autorizando Venda "_s : u"Cancelando Venda "_s) +
                            aCupom.nVenda + u" ..."_s);
        PontosDeMorte::passa(PontosDeMorte::kAntesDaChamada);
        m_sat.doEnviaCupom(aCupom.tipo, *reserva);
    } catch (const EVorantis& e) {
        // Read before trataFalha, whose session query is another module call.
        const bool quebrou = m_sat.AparelhoQuebrou();
        conclusao.trataFalha(cupom, e.mensagem());
        if (!quebrou)
            return TDesfecho::Tratado;
        // The row is handled first; the device is then set aside and the caller sends it nothing
        // more.
        m_log.doAdicionaLog(postoEmQuarentena(
            aNumeroSerie, m_dm.doQuarentenaDoAparelho(aNumeroSerie, umaLinha(e.mensagem()))));
        return TDesfecho::Afastado;
    }
    PontosDeMorte::passa(PontosDeMorte::kRespostaRecebida);
    m_log.doAdicionaLog(kGravandoDados);
    // The results are read now, while valid, and kept with the key and the lease clock; the row
    // stays claimed until the next claim or concluiAdiado writes its end.
    if (aEncadeamento.adia) {
        aEncadeamento.fim =
            TFimAdiado{cupom, conclusao.leResultado(cupom), m_sat.ChaveDaResposta(), desdeAReserva};
        return TDesfecho::Tratado;
    }
    conclusao.gravaAutorizacao(cupom);
    PontosDeMorte::passa(PontosDeMorte::kFimGravado);
    return TDesfecho::Tratado;
}

TReserva TEnvioDoCupom::reserva(const TCupomDaFila& aCupom, const QString& aNumeroSerie,
                                qint32 aSessao, TEncadeamento& aEncadeamento)
{
    // No previous end: a plain claim.
    if (!aEncadeamento.anterior)
        return m_dm.fila.reserva(aCupom.id, aCupom.tipo, aNumeroSerie, aSessao);
    // Taken out first, so the same end is never written twice whatever follows.
    const TFimAdiado anterior = std::move(*aEncadeamento.anterior);
    aEncadeamento.anterior.reset();
    const std::optional<TReserva> junto = reservaComOFim(anterior, aCupom, aNumeroSerie, aSessao);
    // When the joint transaction fails, the end is written alone, then the claim.
    return junto ? *junto : reservaDepoisDoFim(anterior, aCupom, aNumeroSerie, aSessao);
}

TReserva TEnvioDoCupom::reservaSondando(const TCupomDaFila& aCupom, const QString& aNumeroSerie,
                                        qint32 aSessao, TEncadeamento& aEncadeamento, bool& aLivre)
{
    const TEncadeamento::TSonda& sonda = *aEncadeamento.sonda;
    // antes runs before the claim is written.
    sonda.antes();
    // The probe is a command of its own, with a session of its own: the claim's stays for the
    // call.
    m_sat.doSoltaSessaoReservada();
    // A call may start on a lease renewed within half its validity; the claim renews it.
    const bool posseRecente =
        aEncadeamento.anterior &&
        !aEncadeamento.anterior->desdeAReserva.hasExpired(PosseDoAparelho::validade() * 1000 / 2);
    // Without a previous coupon or with an old lease, the claim renews the lease before the probe
    // is asked; with a validity of 60 s, a lease from 30 s ago or more counts as old.
    if (!posseRecente) {
        TReserva reserva = this->reserva(aCupom, aNumeroSerie, aSessao, aEncadeamento);
        sonda.pergunta();
        aLivre = sonda.conclui();
        return reserva;
    }
    const TFimAdiado anterior = std::move(*aEncadeamento.anterior);
    aEncadeamento.anterior.reset();
    std::optional<TReserva> reserva;
    {
        // Leaving this block waits for the probe, whatever the claim met.
        std::future<void> perguntando = std::async(std::launch::async, [&sonda] {
            sonda.pergunta();
            PontosDeMorte::passa(PontosDeMorte::kSondaSobreposta);
        });
        reserva = reservaComOFim(anterior, aCupom, aNumeroSerie, aSessao);
        // Any exception from pergunta is rethrown here, after the claim attempt, and conclui is
        // then not called.
        perguntando.get();
    }
    // Redone apart only now, once the probe is done.
    if (!reserva)
        reserva = reservaDepoisDoFim(anterior, aCupom, aNumeroSerie, aSessao);
    aLivre = sonda.conclui();
    // Always set by now: either the joint claim or the two-step one.
    return *reserva;
}

std::optional<TReserva> TEnvioDoCupom::reservaComOFim(const TFimAdiado& aAnterior,
                                                      const TCupomDaFila& aCupom,
                                                      const QString& aNumeroSerie, qint32 aSessao)
{
    // The end carries only what the joint write needs; the answer's key is used only by the
    // two-step path.
    TFimDoCupom fim;
    fim.id = aAnterior.cupom.id;
    fim.sessao = aAnterior.cupom.sessao;
    fim.resultado = aAnterior.resultado;
    fim.contaTentativa = aAnterior.cupom.contaTentativa;
    TReserva reserva;
    try {
        reserva = m_dm.fila.finalizaEReserva(fim, aCupom.id, aCupom.tipo, aNumeroSerie, aSessao);
    } catch (const EVorantis&) {
        // Nothing of the two was written, or the commit's outcome is unknown: the end alone
        // then finds its claim gone and raises, and the next pass resolves the new claim.
        return std::nullopt;
    }
    PontosDeMorte::passa(PontosDeMorte::kFimGravado);
    return reserva;
}

TReserva TEnvioDoCupom::reservaDepoisDoFim(const TFimAdiado& aAnterior, const TCupomDaFila& aCupom,
                                           const QString& aNumeroSerie, qint32 aSessao)
{
    // gravaResultado may fall back to a partial end; the claim follows either way.
    TConclusaoDoCupom(m_dm, m_sat, m_log, m_prefixoDeErro)
        .gravaResultado(aAnterior.cupom, aAnterior.resultado, aAnterior.chaveDaResposta);
    PontosDeMorte::passa(PontosDeMorte::kFimGravado);
    return m_dm.fila.reserva(aCupom.id, aCupom.tipo, aNumeroSerie, aSessao);
}

void TEnvioDoCupom::concluiAdiado(const TFimAdiado& aFim)
{
    TConclusaoDoCupom(m_dm, m_sat, m_log, m_prefixoDeErro)
        .gravaResultado(aFim.cupom, aFim.resultado, aFim.chaveDaResposta);
    PontosDeMorte::passa(PontosDeMorte::kFimGravado);
}

TEnvioDoCupom::TDesfecho TEnvioDoCupom::naoReservado(const TReserva& aReserva,
                                                     const TCupomDaFila& aCupom,
                                                     const QString& aNumeroSerie, qint32 aSessao)
{
    // Device-specific refusals give NaoEnviado so the caller may try another device for a sale; an
    // end without sending counts as handled.
    switch (aReserva.situacao) {
    case TReserva::TSituacao::Bloqueado:
        m_log.doAdicionaLog(m_prefixoDeErro +
                            falhasDaBiblioteca(aNumeroSerie, aReserva.falhas, aCupom.descricao()));
        return TDesfecho::NaoEnviado;
    case TReserva::TSituacao::AparelhoPendente:
        m_log.doAdicionaLog(aparelhoPendente(aNumeroSerie, aSessao));
        return TDesfecho::NaoEnviado;
    case TReserva::TSituacao::DeOutroMonitor:
        m_log.doAdicionaLog(
            deOutroMonitor(aNumeroSerie, aReserva.posse.outroDono, aReserva.posse.segundos));
        return TDesfecho::NaoEnviado;
    case TReserva::TSituacao::Encerrado:
        m_log.doAdicionaLog(EncerramentoSemEnvio::linha(m_prefixoDeErro, aCupom.descricao(),
                                                        aReserva.encerramento));
        return TDesfecho::Tratado;
    case TReserva::TSituacao::NaoAguarda:
    case TReserva::TSituacao::Reservado:
        break;
    }
    // NaoAguarda, and any case not returned above, is logged as taken by another monitor and
    // counts as handled.
    m_log.doAdicionaLog(emOutroMonitor(aCupom.descricao()));
    return TDesfecho::Tratado;
}
