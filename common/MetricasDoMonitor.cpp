/*
 * Process-wide monitor counters behind one lock. They cover device calls by function and outcome,
 * with duration histograms and the last call; library crashes and quarantines per device; coupon
 * ends by kind and status; each coupon's wait from first sight, through TCuponsVistos; and
 * recovery outcomes. retrato copies everything at once, and estadosDosAparelhos gives each
 * device's last call and whether a call is running.
 */
#include "common/MetricasDoMonitor.h"

namespace
{

// Nanoseconds since the clock's epoch, the unit TCuponsVistos compares and subtracts.
qint64 ns(TMetricasDoMonitor::Relogio::time_point aMomento)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(aMomento.time_since_epoch())
        .count();
}

} // namespace

const char* nomeDoDesfecho(TDesfechoDaChamada aDesfecho)
{
    switch (aDesfecho) {
    case TDesfechoDaChamada::Ok:
        return "ok";
    case TDesfechoDaChamada::Erro:
        return "erro";
    case TDesfechoDaChamada::Queda:
        return "queda";
    case TDesfechoDaChamada::TempoEsgotado:
        return "tempo_esgotado";
    }
    // Reached only by a value outside the enum's cases.
    return "erro";
}

const char* nomeDoDesfecho(TDesfechoDaRecuperacao aDesfecho)
{
    switch (aDesfecho) {
    case TDesfechoDaRecuperacao::Autorizado:
        return "autorizado";
    case TDesfechoDaRecuperacao::Recusado:
        return "recusado";
    case TDesfechoDaRecuperacao::NaoRecebido:
        return "nao_recebido";
    case TDesfechoDaRecuperacao::Pendente:
        return "pendente";
    }
    return "pendente";
}

TMetricasDoMonitor::TMetricasDoMonitor()
{
    // The series whose labels are known from the start are there at zero, so that a rate over
    // them begins with the process.
    for (const QString& tipo : {QStringLiteral("V"), QStringLiteral("C")}) {
        espera(tipo);
        for (const QString& status : {QStringLiteral("F"), QStringLiteral("E")})
            m_figuras.encerrados[{tipo, status}] = 0;
    }
}

TMetricasDoMonitor& TMetricasDoMonitor::doProcesso()
{
    // A function-local static, built once on first use, with thread-safe initialization.
    static TMetricasDoMonitor metricas;
    return metricas;
}

// Makes a zeroed entry the first time a serial number appears. Callers hold m_trava.
TFigurasDoAparelho& TMetricasDoMonitor::aparelho(const QString& aNumeroSerie)
{
    const auto it = m_figuras.aparelhos.find(aNumeroSerie);
    if (it != m_figuras.aparelhos.end())
        return it->second;
    return m_figuras.aparelhos[aNumeroSerie];
}

THistograma& TMetricasDoMonitor::espera(const QString& aTipo)
{
    const auto it = m_figuras.esperas.find(aTipo);
    if (it != m_figuras.esperas.end())
        return it->second;
    // Every wait histogram uses the coupon bounds, 10 ms to 120 s.
    return m_figuras.esperas.emplace(aTipo, THistograma(LimitesDeDuracao::kCupom)).first->second;
}

void TMetricasDoMonitor::chamadaIniciada(const QString& aAparelho)
{
    const std::lock_guard trava(m_trava);
    ++aparelho(aAparelho).chamadasEmCurso;
}

void TMetricasDoMonitor::chamadaConcluida(const QString& aAparelho, const QString& aFuncao,
                                          TDesfechoDaChamada aDesfecho, qint64 aDuracaoNs,
                                          qint64 aQuandoMs)
{
    const auto desfecho = static_cast<std::size_t>(aDesfecho);
    const std::lock_guard trava(m_trava);
    TFigurasDoAparelho& figuras = aparelho(aAparelho);
    // Never below zero, even for a completion with no matching chamadaIniciada.
    figuras.chamadasEmCurso = std::max(figuras.chamadasEmCurso - 1, 0);
    auto funcao = figuras.funcoes.find(aFuncao);
    if (funcao == figuras.funcoes.end())
        funcao = figuras.funcoes.emplace(aFuncao, TChamadasDaFuncao()).first;
    // The outcome's enum value indexes both this function's count and its histogram.
    ++funcao->second.vezes[desfecho];
    funcao->second.duracoes[desfecho].observa(aDuracaoNs);
    if (!figuras.ultimaChamada)
        figuras.ultimaChamada.emplace();
    // The map's key: the last call shares its text instead of holding the caller's.
    figuras.ultimaChamada->funcao = funcao->first;
    figuras.ultimaChamada->desfecho = aDesfecho;
    figuras.ultimaChamada->quandoMs = aQuandoMs;
    figuras.ultimaChamada->duracaoNs = aDuracaoNs;
}

void TMetricasDoMonitor::quedaDaBiblioteca(const QString& aAparelho)
{
    const std::lock_guard trava(m_trava);
    ++aparelho(aAparelho).quedas;
}

void TMetricasDoMonitor::quarentenaIniciada(const QString& aAparelho)
{
    const std::lock_guard trava(m_trava);
    ++aparelho(aAparelho).quarentenas;
}

void TMetricasDoMonitor::cuponsEmEspera(const QString& aTipo, const QList<qint32>& aIds,
                                        Relogio::time_point aAgora)
{
    const std::lock_guard trava(m_trava);
    m_vistos.emEspera(aTipo, aIds, ns(aAgora));
}

void TMetricasDoMonitor::cupomReivindicado(qint32 aId, const QString& aTipo,
                                           Relogio::time_point aAgora)
{
    const std::lock_guard trava(m_trava);
    m_vistos.reivindicado(aId, aTipo, ns(aAgora));
}

void TMetricasDoMonitor::cupomEncerrado(qint32 aId, const QString& aStatusCupom,
                                        Relogio::time_point aAgora)
{
    const std::lock_guard trava(m_trava);
    const TCuponsVistos::TEncerramento fim = m_vistos.encerra(aId, aStatusCupom, ns(aAgora));
    // Counted even for a row never seen, under an empty kind. Only a measured end feeds the wait
    // histogram.
    ++m_figuras.encerrados[{fim.tipo, aStatusCupom}];
    if (fim.esperaNs)
        espera(fim.tipo).observa(*fim.esperaNs);
}

void TMetricasDoMonitor::recuperacao(qint32 aId, bool aDevolvido)
{
    const std::lock_guard trava(m_trava);
    // statusDoFim forgets an ended row, so a second recovery of the same row finds it pending or
    // not received.
    const QString status = m_vistos.statusDoFim(aId);
    TDesfechoDaRecuperacao desfecho = TDesfechoDaRecuperacao::Pendente;
    // F counts as authorised and any other end status as refused. With no end, a returned claim
    // counts as not received and a kept one as pending.
    if (status == QStringLiteral("F"))
        desfecho = TDesfechoDaRecuperacao::Autorizado;
    else if (!status.isEmpty())
        desfecho = TDesfechoDaRecuperacao::Recusado;
    else if (aDevolvido)
        desfecho = TDesfechoDaRecuperacao::NaoRecebido;
    ++m_figuras.recuperacoes[static_cast<std::size_t>(desfecho)];
}

TRetratoDasMetricas TMetricasDoMonitor::retrato() const
{
    const std::lock_guard trava(m_trava);
    // A copy taken under the lock, so a reader sees every figure from the same moment.
    return m_figuras;
}

std::map<QString, TEstadoDoAparelho> TMetricasDoMonitor::estadosDosAparelhos() const
{
    std::map<QString, TEstadoDoAparelho> estados;
    const std::lock_guard trava(m_trava);
    for (const auto& [numeroSerie, figuras] : m_figuras.aparelhos)
        estados.emplace(numeroSerie,
                        TEstadoDoAparelho{figuras.ultimaChamada, figuras.chamadasEmCurso > 0});
    return estados;
}
