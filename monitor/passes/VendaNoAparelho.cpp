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

TVendaNoAparelho::~TVendaNoAparelho()
{
    try {
        concluiAdiado();
    } catch (...) {
        // The claim stays: the next pass asks the device what became of the sale.
        m_adiado.reset();
    }
}

bool TVendaNoAparelho::temFimAdiado(const QString& aNumeroSerie) const
{
    return m_adiado && m_adiado->cupom.numeroSerie == aNumeroSerie;
}

void TVendaNoAparelho::concluiAdiado()
{
    struct Soltura {
        std::optional<TTravaDoAparelho>& trava;
        ~Soltura() { trava.reset(); }
    } soltura{m_trava};
    if (!m_adiado)
        return;
    const TFimAdiado fim = std::move(*m_adiado);
    m_adiado.reset();
    TEnvioDoCupom(m_dm, m_sat, m_log, m_prefixoDeErro).concluiAdiado(fim);
}

TVendaNoAparelho::TProntidao TVendaNoAparelho::preparaAparelho(const TAparelhoSat& aAparelho)
{
    // The device that just authorised a sale stays set up and locked; its probe follows the claim.
    if (temFimAdiado(aAparelho.numeroSerie))
        return TProntidao::Livre;
    m_releLinha = false;
    return prepara(aAparelho.numeroSerie, aAparelho);
}

TVendaNoAparelho::TProntidao TVendaNoAparelho::preparaAparelho(const QString& aNumeroSerie)
{
    if (temFimAdiado(aNumeroSerie))
        return TProntidao::Livre;
    concluiAdiado();
    m_releLinha = true;
    // The device's row is read again before every set-up; a database that cannot give it is the
    // pass's failure, not the device's.
    return prepara(aNumeroSerie, m_dm.doLeAparelho(aNumeroSerie));
}

TVendaNoAparelho::TProntidao TVendaNoAparelho::prepara(const QString& aNumeroSerie,
                                                       const std::optional<TAparelhoSat>& aAparelho)
{
    concluiAdiado();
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
    try {
        m_trava = TTravaDoAparelho::tenta(aNumeroSerie);
    } catch (const EVorantis& e) {
        m_log.doAdicionaLog(m_prefixoDeErro + e.mensagem());
        afasta(aNumeroSerie, e.mensagem());
        return TProntidao::Falhou;
    }
    if (!m_trava) {
        m_log.doAdicionaLog(aparelhoEmUso(aNumeroSerie));
        return TProntidao::EmUso;
    }
    return configuraESonda(aNumeroSerie, aAparelho);
}

TVendaNoAparelho::TProntidao
TVendaNoAparelho::configuraESonda(const QString& aNumeroSerie,
                                  const std::optional<TAparelhoSat>& aAparelho)
{
    m_aparelho = aAparelho;
    m_log.doAdicionaLog(u"Configurando Aparelho SAT ..."_s);
    return concluiSonda(aNumeroSerie, sonda(aNumeroSerie));
}

TVendaNoAparelho::TSondagem TVendaNoAparelho::sonda(const QString& aNumeroSerie)
{
    TSondagem sondagem;
    try {
        if (!m_aparelho)
            throw EVorantis(u"Aparelho "_s + aNumeroSerie + u" não encontrado !"_s);
        m_sat.doConfiguraSAT(*m_aparelho);
        sondagem.configurado = true;
        sondagem.livre = m_sat.doAparelhoEstaLivre();
    } catch (const EVorantis& e) {
        sondagem.falha = e.mensagem();
        sondagem.quebrou = m_sat.AparelhoQuebrou();
    }
    return sondagem;
}

TVendaNoAparelho::TProntidao TVendaNoAparelho::concluiSonda(const QString& aNumeroSerie,
                                                            const TSondagem& aSondagem)
{
    if (!aSondagem.falha) {
        if (aSondagem.livre)
            return TProntidao::Livre;
        m_trava.reset();
        m_log.doAdicionaLog(aparelhoOcupado(aNumeroSerie));
        return TProntidao::Ocupado;
    }
    // A device that cannot be prepared or asked is passed over like a busy one, so that the
    // others still serve the queue.
    m_trava.reset();
    m_log.doAdicionaLog(m_prefixoDeErro + *aSondagem.falha);
    // A device that cannot be set up, or whose host crashed or hung while it was asked, is set
    // aside for a while instead of being tried again for every sale.
    if (!aSondagem.configurado || aSondagem.quebrou)
        afasta(aNumeroSerie, *aSondagem.falha);
    return TProntidao::Falhou;
}

void TVendaNoAparelho::afasta(const QString& aNumeroSerie, const QString& aMotivo)
{
    m_log.doAdicionaLog(postoEmQuarentena(
        aNumeroSerie, m_dm.doQuarentenaDoAparelho(aNumeroSerie, umaLinha(aMotivo))));
}

TVendaNoAparelho::TDesfecho TVendaNoAparelho::autoriza(const TCupomDaFila& aVenda,
                                                       const QString& aNumeroSerie,
                                                       bool aOutraASeguir)
{
    TEnvioDoCupom::TEncadeamento encadeamento;
    if (temFimAdiado(aNumeroSerie)) {
        encadeamento.anterior = std::move(m_adiado);
        m_adiado.reset();
        // Set up and probed as for any sale, while its claim commits.
        encadeamento.sonda = TEnvioDoCupom::TEncadeamento::TSonda{
            [this, aNumeroSerie] {
                if (m_releLinha)
                    m_aparelho = m_dm.doLeAparelho(aNumeroSerie);
                m_log.doAdicionaLog(u"Configurando Aparelho SAT ..."_s);
            },
            [this, aNumeroSerie] { m_sondagem = sonda(aNumeroSerie); },
            [this, aNumeroSerie] {
                return concluiSonda(aNumeroSerie, m_sondagem) == TProntidao::Livre;
            }};
    } else {
        concluiAdiado();
    }
    encadeamento.adia = aOutraASeguir;

    TEnvioDoCupom::TDesfecho desfecho{};
    try {
        desfecho = TEnvioDoCupom(m_dm, m_sat, m_log, m_prefixoDeErro)
                       .envia(aVenda, aNumeroSerie, encadeamento);
    } catch (...) {
        // An end not yet written goes on being held, for concluiAdiado.
        if (encadeamento.anterior)
            m_adiado = std::move(encadeamento.anterior);
        else
            m_trava.reset();
        throw;
    }
    if (encadeamento.fim) {
        m_adiado = std::move(encadeamento.fim);
        return TDesfecho::Tratada;
    }
    m_trava.reset();
    switch (desfecho) {
    case TEnvioDoCupom::TDesfecho::NaoEnviado:
        return TDesfecho::Bloqueada;
    case TEnvioDoCupom::TDesfecho::Afastado:
        return TDesfecho::Afastado;
    case TEnvioDoCupom::TDesfecho::Tratado:
        break;
    }
    return TDesfecho::Tratada;
}
