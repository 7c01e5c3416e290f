/*
 * Turns a metrics snapshot into Prometheus text, in three groups: device calls, device crashes and
 * quarantines, and coupons. Each family writes its HELP and TYPE lines and then all of its
 * samples. Samples are never interleaved across families, and that is why every family gets its
 * own pass over the maps. std::map iterates in key order, so devices, functions and kinds always
 * come out sorted.
 */
#include "common/TextoDasMetricas.h"

#include "common/MetricasDoMonitor.h"
#include "common/TextoPrometheus.h"

namespace
{

// The kind as the queue's gauge names it.
QString tipo(const QString& aLetra)
{
    // "V" and "C" get the queue's names; an empty kind (a row never seen) becomes "desconhecido";
    // any other letter passes through unchanged.
    if (aLetra == QStringLiteral("V"))
        return QStringLiteral("venda");
    if (aLetra == QStringLiteral("C"))
        return QStringLiteral("cancelamento");
    return aLetra.isEmpty() ? QStringLiteral("desconhecido") : aLetra;
}

QString desfecho(std::size_t aDesfecho)
{
    // The index is cast back to the enum, so array position d must match the enum's order: 0 is Ok
    // and 3 is TempoEsgotado.
    return QString::fromLatin1(nomeDoDesfecho(static_cast<TDesfechoDaChamada>(aDesfecho)));
}

void chamadas(TTextoPrometheus& aTexto, const TRetratoDasMetricas& aRetrato)
{
    const char* total = "vorantis_aparelho_chamadas_total";
    aTexto.familia(total, "counter",
                   "Chamadas deste processo à biblioteca de cada aparelho, por função e desfecho "
                   "(ok: o código de sucesso da função; erro: outra resposta, ou falha sem queda; "
                   "queda: o processo do aparelho terminou ou saiu do formato; tempo_esgotado: "
                   "sem resposta no tempo limite).");
    // Only outcomes with at least one call get a sample. The HELP and TYPE lines are written even
    // when no sample follows, for example before any device has been called.
    for (const auto& [aparelho, figuras] : aRetrato.aparelhos)
        for (const auto& [funcao, chamadas] : figuras.funcoes)
            for (std::size_t d = 0; d < kDesfechosDaChamada; ++d)
                if (chamadas.vezes[d] > 0)
                    aTexto.amostra(total,
                                   TTextoPrometheus::rotulos({{"aparelho", aparelho},
                                                              {"funcao", funcao},
                                                              {"desfecho", desfecho(d)}}),
                                   static_cast<qint64>(chamadas.vezes[d]));
    const char* duracao = "vorantis_aparelho_chamada_segundos";
    aTexto.familia(duracao, "histogram",
                   "Duração das chamadas deste processo à biblioteca de cada aparelho, por função "
                   "e desfecho, medida no driver em volta da chamada.");
    // The same condition as the counter keeps the histograms and the counter on the same label
    // sets.
    for (const auto& [aparelho, figuras] : aRetrato.aparelhos)
        for (const auto& [funcao, chamadas] : figuras.funcoes)
            for (std::size_t d = 0; d < kDesfechosDaChamada; ++d)
                if (chamadas.vezes[d] > 0)
                    aTexto.histograma(duracao,
                                      TTextoPrometheus::rotulos({{"aparelho", aparelho},
                                                                 {"funcao", funcao},
                                                                 {"desfecho", desfecho(d)}}),
                                      chamadas.duracoes[d]);
    const char* emCurso = "vorantis_aparelho_chamadas_em_curso";
    aTexto.familia(emCurso, "gauge", "Chamadas deste processo em curso em cada aparelho.");
    // Unlike the counters, the gauge gets one sample for every device in the snapshot, including a
    // device with 0 calls in progress.
    for (const auto& [aparelho, figuras] : aRetrato.aparelhos)
        aTexto.amostra(emCurso, TTextoPrometheus::rotulos({{"aparelho", aparelho}}),
                       qint64{figuras.chamadasEmCurso});
}

void aparelhos(TTextoPrometheus& aTexto, const TRetratoDasMetricas& aRetrato)
{
    const char* quedas = "vorantis_aparelho_quedas_biblioteca_total";
    aTexto.familia(quedas, "counter",
                   "Quedas da biblioteca de cada aparelho contadas por este processo nos "
                   "relatórios de CrashReports: no processo do aparelho, ou num processo anterior "
                   "do monitor que ela derrubou.");
    // Devices that never crashed, or never went into quarantine, are left out instead of being
    // written with 0.
    for (const auto& [aparelho, figuras] : aRetrato.aparelhos)
        if (figuras.quedas > 0)
            aTexto.amostra(quedas, TTextoPrometheus::rotulos({{"aparelho", aparelho}}),
                           static_cast<qint64>(figuras.quedas));
    const char* quarentenas = "vorantis_aparelho_quarentenas_total";
    aTexto.familia(quarentenas, "counter",
                   "Quarentenas de cada aparelho iniciadas por este processo.");
    for (const auto& [aparelho, figuras] : aRetrato.aparelhos)
        if (figuras.quarentenas > 0)
            aTexto.amostra(quarentenas, TTextoPrometheus::rotulos({{"aparelho", aparelho}}),
                           static_cast<qint64>(figuras.quarentenas));
}

void cupons(TTextoPrometheus& aTexto, const TRetratoDasMetricas& aRetrato)
{
    const char* recuperacoes = "vorantis_recuperacoes_total";
    aTexto.familia(recuperacoes, "counter",
                   "Reivindicações interrompidas (queda ou falta do banco) que este processo "
                   "resolveu perguntando ao aparelho, por desfecho.");
    // All four recovery outcomes are written every time, even at zero, so each series exists from
    // the first scrape.
    for (std::size_t d = 0; d < kDesfechosDaRecuperacao; ++d)
        aTexto.amostra(
            recuperacoes,
            TTextoPrometheus::rotulos({{"desfecho", QString::fromLatin1(nomeDoDesfecho(
                                                        static_cast<TDesfechoDaRecuperacao>(d)))}}),
            static_cast<qint64>(aRetrato.recuperacoes[d]));
    const char* encerrados = "vorantis_cupons_encerrados_total";
    aTexto.familia(encerrados, "counter",
                   "Linhas de TB_CUPOM que este processo encerrou, por tipo e STATUS_CUPOM.");
    // Each (kind, STATUS_CUPOM) pair in the map becomes one sample; STATUS_CUPOM is passed through
    // as it is.
    for (const auto& [chave, quantidade] : aRetrato.encerrados)
        aTexto.amostra(encerrados,
                       TTextoPrometheus::rotulos(
                           {{"tipo", tipo(chave.first)}, {"status_cupom", chave.second}}),
                       static_cast<qint64>(quantidade));
    const char* espera = "vorantis_cupom_visto_ate_encerrado_segundos";
    aTexto.familia(espera, "histogram",
                   "Tempo desde que este processo viu o cupom pela primeira vez (em espera na "
                   "fila, ou reivindicado ao recuperar) até encerrá-lo, por tipo; não conta desde "
                   "a inserção, que TB_CUPOM não data.");
    // One histogram per kind key, already in seconds through TTextoPrometheus::histograma.
    for (const auto& [letra, histograma] : aRetrato.esperas)
        aTexto.histograma(espera, TTextoPrometheus::rotulos({{"tipo", tipo(letra)}}), histograma);
}

} // namespace

// The three groups run in a fixed order, and the text builder keeps that order in the output.
QByteArray textoDasMetricas(const TRetratoDasMetricas& aRetrato)
{
    TTextoPrometheus texto;
    chamadas(texto, aRetrato);
    aparelhos(texto, aRetrato);
    cupons(texto, aRetrato);
    return texto.texto();
}
