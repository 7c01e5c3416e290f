#include "monitor/passes/VendaNoAparelho.h"

#include "common/Erro.h"
#include "data/DataModule.h"
#include "monitor/LogMonitor.h"
#include "monitor/passes/EnvioDoCupom.h"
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

TVendaNoAparelho::TProntidao TVendaNoAparelho::preparaAparelho(const TAparelhoSat& aAparelho)
{
    return prepara(aAparelho.numeroSerie, aAparelho);
}

TVendaNoAparelho::TProntidao TVendaNoAparelho::preparaAparelho(const QString& aNumeroSerie)
{
    m_trava.reset();
    // The device's row is read again before every set-up; a database that cannot give it is the
    // pass's failure, not the device's.
    return prepara(aNumeroSerie, m_dm.doLeAparelho(aNumeroSerie));
}

TVendaNoAparelho::TProntidao TVendaNoAparelho::prepara(const QString& aNumeroSerie,
                                                       const std::optional<TAparelhoSat>& aAparelho)
{
    m_trava.reset();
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
        if (!aAparelho)
            throw EVorantis(u"Aparelho "_s + aNumeroSerie + u" não encontrado !"_s);
        m_sat.doConfiguraSAT(*aAparelho);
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

TVendaNoAparelho::TDesfecho TVendaNoAparelho::autoriza(const TCupomDaFila& aVenda,
                                                       const QString& aNumeroSerie)
{
    struct Soltura {
        std::optional<TTravaDoAparelho>& trava;
        ~Soltura() { trava.reset(); }
    } soltura{m_trava};

    switch (TEnvioDoCupom(m_dm, m_sat, m_log, m_prefixoDeErro).envia(aVenda, aNumeroSerie)) {
    case TEnvioDoCupom::TDesfecho::NaoEnviado:
        return TDesfecho::Bloqueada;
    case TEnvioDoCupom::TDesfecho::Afastado:
        return TDesfecho::Afastado;
    case TEnvioDoCupom::TDesfecho::Tratado:
        break;
    }
    return TDesfecho::Tratada;
}
