/*
 * Writes the body of GET /metrics. It starts with gauges for the queue, open claims and
 * quarantined devices, then one sample per processed type and status, then the front's request and
 * response counters. The text of this process's monitor figures is appended at the end. Each
 * section declares its family before its samples through TTextoPrometheus.
 */
#include "http/MetricasHttp.h"

#include "common/MetricasDoMonitor.h"
#include "common/TextoDasMetricas.h"
#include "common/TextoPrometheus.h"
#include "http/ContagemHttp.h"
#include "http/EstadoDoPool.h"

namespace
{

using TTexto = TTextoPrometheus;

QByteArray rotulo(const QString& aValor)
{
    // Every label value taken from data passes through this before it is placed between quotes.
    return TTextoPrometheus::valorDeRotulo(aValor);
}

void fila(TTexto& aTexto, const TMetricasHttp& aMetricas)
{
    aTexto.familia("vorantis_fila_cupons", "gauge", "Cupons em espera, por tipo.");
    aTexto.amostra("vorantis_fila_cupons", R"(tipo="venda")", aMetricas.fila.vendas);
    aTexto.amostra("vorantis_fila_cupons", R"(tipo="cancelamento")", aMetricas.fila.cancelamentos);
    aTexto.familia("vorantis_reivindicacoes_abertas", "gauge",
                   "Cupons reivindicados por um aparelho e ainda sem resposta.");
    aTexto.amostra("vorantis_reivindicacoes_abertas", {}, aMetricas.fila.reivindicacoes);
    aTexto.familia("vorantis_reivindicacao_mais_antiga_segundos", "gauge",
                   "Idade da reivindicação aberta mais antiga (0 sem nenhuma).");
    // With no open claim the age is written as 0, as the help text says, because a sample cannot
    // be null.
    aTexto.amostra("vorantis_reivindicacao_mais_antiga_segundos", {},
                   aMetricas.fila.reivindicacaoMaisAntigaSegundos.value_or(0));
    aTexto.familia("vorantis_aparelhos_em_quarentena", "gauge",
                   "Aparelhos postos de lado até o fim da quarentena.");
    aTexto.amostra("vorantis_aparelhos_em_quarentena", {}, aMetricas.aparelhosEmQuarentena);
}

void resultados(TTexto& aTexto, const TMetricasHttp& aMetricas)
{
    aTexto.familia("vorantis_cupons_processados", "gauge",
                   "Linhas processadas de TB_CUPOM, por tipo e STATUS_CUPOM.");
    // With no processed rows the family header is still written, only without samples. An empty
    // type or status becomes an empty label value.
    for (const TResultadosHttp& resultado : aMetricas.resultados)
        aTexto.amostra("vorantis_cupons_processados",
                       "tipo=\"" + rotulo(resultado.tipo) + "\",status_cupom=\"" +
                           rotulo(resultado.statusCupom) + '"',
                       resultado.quantidade);
}

void frente(TTexto& aTexto, const TMetricasHttp& aMetricas)
{
    aTexto.familia("vorantis_http_esperas_abertas", "gauge",
                   "Pedidos que esperam o resultado do seu cupom.");
    aTexto.amostra("vorantis_http_esperas_abertas", {}, aMetricas.esperasAbertas);
    aTexto.familia("vorantis_http_pedidos_total", "counter",
                   "Pedidos recebidos pela frente HTTP, por rota.");
    const auto pedidos = aMetricas.contagem.pedidos();
    // Writes one sample per route counted so far, cast to the signed integer type that amostra
    // takes.
    for (auto it = pedidos.cbegin(); it != pedidos.cend(); ++it)
        aTexto.amostra("vorantis_http_pedidos_total", "rota=\"" + rotulo(it.key()) + '"',
                       static_cast<qint64>(it.value()));
    aTexto.familia("vorantis_http_respostas_total", "counter",
                   "Respostas dadas pela frente HTTP, por status.");
    const auto respostas = aMetricas.contagem.respostas();
    for (auto it = respostas.cbegin(); it != respostas.cend(); ++it)
        aTexto.amostra("vorantis_http_respostas_total",
                       "status=\"" + QByteArray::number(it.key()) + '"',
                       static_cast<qint64>(it.value()));
}

} // namespace

QByteArray MetricasHttp::texto(const TMetricasHttp& aMetricas, const TMetricasDoMonitor& aDoMonitor)
{
    TTexto texto;
    fila(texto, aMetricas);
    resultados(texto, aMetricas);
    frente(texto, aMetricas);
    // The front's families come first and the monitor's after, in a single exposition, so the
    // family names of the two parts must differ.
    return texto.texto() + textoDasMetricas(aDoMonitor.retrato());
}
