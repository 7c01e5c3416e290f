/*
 * Checks TMetricasDoMonitor through the text it exposes. A test feeds events to the metrics and
 * takes a snapshot with retrato(), which textoDasMetricas renders. The helper le parses that text
 * back into a map from name plus labels to value and collects any format faults on the side. The
 * tests cover call histograms and counters per device, function and outcome, and the escaping of
 * label values. They also cover exact totals under concurrent reporting, and the waits of coupons
 * measured from the loads that list them, including the tolerance for missing rows and the
 * outcomes of recoveries.
 */
#include "common/MetricasDoMonitor.h"

#include "common/TextoDasMetricas.h"

#include <QMap>
#include <QStringList>
#include <barrier>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace
{

// Durations and clock points are all in nanoseconds: kMs is one millisecond and kS one second.
constexpr qint64 kMs = 1000 * 1000;
constexpr qint64 kS = 1000 * kMs;

// The samples of a text, keyed by name and labels as written; the text's own faults (a sample
// before its family's TYPE, a line that is not a sample) are listed apart.
struct Amostras {
    // Sample values keyed by the text before the last space, for example name{labels}.
    QMap<QString, QString> valores;
    // Lines that broke the format; an empty list is what every test expects.
    QStringList erros;
};

// A "# TYPE" line opens a family by taking its third word as the name, and a "# HELP" line is
// skipped. A sample line is split at its last space: "x_bucket{a=\"1\",le=\"5\"} 4" under family x
// gives the key x_bucket{a="1",le="5"}, the name x_bucket and the value 4. A line with no space
// gives an empty key and counts as a fault. So do a name outside the last family or its _bucket,
// _sum and _count, and a repeated key.
Amostras le(const QByteArray& aTexto)
{
    Amostras amostras;
    QStringList familias;
    for (const QString& linha : QString::fromUtf8(aTexto).split(u'\n', Qt::SkipEmptyParts)) {
        if (linha.startsWith(u"# TYPE "_s)) {
            familias << linha.section(u' ', 2, 2);
            continue;
        }
        if (linha.startsWith(u"# HELP "_s))
            continue;
        const QString chave = linha.section(u' ', 0, -2);
        const QString nome = chave.section(u'{', 0, 0);
        const bool daFamilia =
            !familias.isEmpty() &&
            (nome == familias.last() || nome == familias.last() + u"_bucket"_s ||
             nome == familias.last() + u"_sum"_s || nome == familias.last() + u"_count"_s);
        if (chave.isEmpty() || !daFamilia || amostras.valores.contains(chave))
            amostras.erros << linha;
        // A faulty line is still stored, with a repeated key keeping its later value, so that
        // value checks still see something.
        amostras.valores.insert(chave, linha.section(u' ', -1));
    }
    return amostras;
}

Amostras texto(const TMetricasDoMonitor& aMetricas)
{
    return le(textoDasMetricas(aMetricas.retrato()));
}

TEST(MetricasDoMonitor, AHistogramsBucketsAreCumulativeWithEachBoundInclusive)
{
    TMetricasDoMonitor metricas;
    const QString aparelho = u"900000001"_s;
    const QString funcao = u"EnviarDadosVenda"_s;
    // The bounds are inclusive and cumulative: 5 ms and exactly 10 ms fall at le 0.01 (2), 10 ms
    // plus 1 ns only reaches 0.025 (3), 2 s reaches 2.5 (4), 60 s reaches 60 (5), and 100 s only
    // reaches +Inf (6).
    for (const qint64 duracao : {5 * kMs, 10 * kMs, 10 * kMs + 1, 2 * kS, 60 * kS, 100 * kS}) {
        metricas.chamadaIniciada(aparelho);
        metricas.chamadaConcluida(aparelho, funcao, TDesfechoDaChamada::Ok, duracao, 0);
    }
    metricas.chamadaIniciada(aparelho);
    // A timeout goes into its own series with desfecho tempo_esgotado, so the Ok figures above
    // stay at 6.
    metricas.chamadaConcluida(aparelho, funcao, TDesfechoDaChamada::TempoEsgotado, 120 * kS, 0);

    const Amostras amostras = texto(metricas);
    EXPECT_EQ(amostras.erros, QStringList());
    const QString ok = uR"(aparelho="900000001",funcao="EnviarDadosVenda",desfecho="ok")"_s;
    const QMap<QString, QString> baldes{
        {u"0.01"_s, u"2"_s}, {u"0.025"_s, u"3"_s}, {u"0.05"_s, u"3"_s}, {u"0.1"_s, u"3"_s},
        {u"0.25"_s, u"3"_s}, {u"0.5"_s, u"3"_s},   {u"1"_s, u"3"_s},    {u"2.5"_s, u"4"_s},
        {u"5"_s, u"4"_s},    {u"10"_s, u"4"_s},    {u"30"_s, u"4"_s},   {u"60"_s, u"5"_s},
        {u"+Inf"_s, u"6"_s}};
    for (auto it = baldes.cbegin(); it != baldes.cend(); ++it) {
        const QString chave =
            u"vorantis_aparelho_chamada_segundos_bucket{%1,le=\"%2\"}"_s.arg(ok, it.key());
        EXPECT_EQ(amostras.valores.value(chave), it.value()) << chave.toStdString();
    }
    EXPECT_EQ(amostras.valores.value(u"vorantis_aparelho_chamada_segundos_count{%1}"_s.arg(ok)),
              u"6"_s);
    EXPECT_DOUBLE_EQ(
        amostras.valores.value(u"vorantis_aparelho_chamada_segundos_sum{%1}"_s.arg(ok)).toDouble(),
        162.025000001);
    EXPECT_EQ(amostras.valores.value(u"vorantis_aparelho_chamadas_total{%1}"_s.arg(ok)), u"6"_s);
    const QString esgotado =
        uR"(aparelho="900000001",funcao="EnviarDadosVenda",desfecho="tempo_esgotado")"_s;
    EXPECT_EQ(amostras.valores.value(
                  u"vorantis_aparelho_chamada_segundos_bucket{%1,le=\"60\"}"_s.arg(esgotado)),
              u"0"_s);
    EXPECT_EQ(amostras.valores.value(u"vorantis_aparelho_chamadas_total{%1}"_s.arg(esgotado)),
              u"1"_s);
    // Every start was paired with a conclusion, so nothing is left in progress.
    EXPECT_EQ(
        amostras.valores.value(uR"(vorantis_aparelho_chamadas_em_curso{aparelho="900000001"})"_s),
        u"0"_s);
    EXPECT_FALSE(amostras.valores.contains(
        uR"(vorantis_aparelho_chamadas_total{aparelho="900000001",funcao="EnviarDadosVenda",desfecho="erro"})"_s))
        << "an outcome that never happened has no series";
}

TEST(MetricasDoMonitor, LabelValuesEscapeBackslashQuoteAndLineFeed)
{
    TMetricasDoMonitor metricas;
    const QString aparelho = u"9\"0\\1\n2"_s;
    metricas.chamadaIniciada(aparelho);
    metricas.chamadaConcluida(aparelho, u"ConsultarSAT"_s, TDesfechoDaChamada::Erro, kMs, 0);
    metricas.quarentenaIniciada(aparelho);

    const QByteArray escrito = textoDasMetricas(metricas.retrato());
    EXPECT_TRUE(escrito.contains(
        R"(vorantis_aparelho_chamadas_total{aparelho="9\"0\\1\n2",funcao="ConsultarSAT",desfecho="erro"} 1)"
        "\n"))
        << escrito.toStdString();
    EXPECT_TRUE(escrito.contains(R"(vorantis_aparelho_quarentenas_total{aparelho="9\"0\\1\n2"} 1)"
                                 "\n"));
    EXPECT_EQ(le(escrito).erros, QStringList()) << "a raw line feed broke a sample";
}

// Four threads report at once while a fifth keeps writing the text: no report is lost, and a
// call's start and end always pair up.
TEST(MetricasDoMonitor, ConcurrentReportsGiveExactTotals)
{
    TMetricasDoMonitor metricas;
    constexpr int kFios = 4;
    constexpr int kVezes = 20000;
    const QStringList aparelhos{u"900000001"_s, u"900000002"_s};
    const QStringList funcoes{u"EnviarDadosVenda"_s, u"ConsultarSAT"_s};
    // The barrier counts the four writers plus the reader, so all five start together.
    std::barrier largada(kFios + 1);
    // Set only after every writer has joined, so the reader keeps going for as long as any writer
    // runs.
    std::atomic<bool> fim{false};
    std::vector<std::thread> fios;
    fios.reserve(kFios);
    for (int fio = 0; fio < kFios; ++fio)
        fios.emplace_back([&, fio] {
            largada.arrive_and_wait();
            for (int i = 0; i < kVezes; ++i) {
                // The device alternates with the parity of fio + i.
                const QString& aparelho = aparelhos[(fio + i) % 2];
                metricas.chamadaIniciada(aparelho);
                metricas.chamadaConcluida(aparelho, funcoes[i % 2],
                                          static_cast<TDesfechoDaChamada>(i % 4), i % 3 * kS, i);
                // i % 10 == 0 holds only for even i, so each thread's 2000 drops all go to the
                // device of its own parity: threads 0 and 2 to the first device, 1 and 3 to the
                // second, giving 4000 per device.
                if (i % 10 == 0)
                    metricas.quedaDaBiblioteca(aparelho);
            }
        });
    int leituras = 0;
    std::thread leitor([&] {
        largada.arrive_and_wait();
        while (!fim.load()) {
            const Amostras parcial = texto(metricas);
            // Every partial text written while the threads report must already be well formed.
            EXPECT_EQ(parcial.erros, QStringList());
            ++leituras;
        }
    });
    for (std::thread& fio : fios)
        fio.join();
    fim = true;
    leitor.join();
    EXPECT_GT(leituras, 0);

    const TRetratoDasMetricas retrato = metricas.retrato();
    quint64 chamadas = 0;
    quint64 nosHistogramas = 0;
    for (const auto& [aparelho, figuras] : retrato.aparelhos) {
        EXPECT_EQ(figuras.chamadasEmCurso, 0);
        // Each thread's calls alternate between the two devices.
        EXPECT_EQ(figuras.quedas, quint64(kFios) * kVezes / 10 / 2) << aparelho.toStdString();
        for (const auto& [funcao, porDesfecho] : figuras.funcoes)
            for (std::size_t d = 0; d < kDesfechosDaChamada; ++d) {
                chamadas += porDesfecho.vezes[d];
                // The number of calls recorded for each outcome must match the number of durations
                // in its histogram.
                nosHistogramas += porDesfecho.duracoes[d].contagem();
            }
    }
    EXPECT_EQ(retrato.aparelhos.size(), 2u);
    EXPECT_EQ(chamadas, quint64(kFios) * kVezes);
    EXPECT_EQ(nosHistogramas, chamadas);
    // i even goes with the first function and outcomes Ok or Queda, i odd with the second.
    const TChamadasDaFuncao& venda = retrato.aparelhos.at(u"900000001"_s).funcoes.at(funcoes[0]);
    EXPECT_EQ(venda.vezes[1], 0u);
    // Only threads 0 and 2 send even i to the first device, each 10000 times, which gives 20000 =
    // 4 × 20000 / 4.
    EXPECT_EQ(venda.vezes[0] + venda.vezes[2], quint64(kFios) * kVezes / 4);
}

class CuponsNoRegistro : public ::testing::Test
{
protected:
    // Builds a point on the monitor's clock at aNs nanoseconds from its epoch, so that tests can
    // set time explicitly.
    static TMetricasDoMonitor::Relogio::time_point em(qint64 aNs)
    {
        return TMetricasDoMonitor::Relogio::time_point(std::chrono::nanoseconds(aNs));
    }

    QString amostra(const QString& aChave) const
    {
        // Gives "ausente" for a series that is missing, so a missing series can be told apart from
        // a zero.
        return texto(metricas).valores.value(aChave, u"ausente"_s);
    }

    TMetricasDoMonitor metricas;
};

// The wait is measured from the first load that listed the row, however many loads later it ends.
TEST_F(CuponsNoRegistro, ACouponsWaitRunsFromTheFirstLoadThatListedItToItsEnd)
{
    // Coupon 1 waits 21 s, from its first listing at t0. Coupon 3, first listed at t0 + 20 s,
    // waits 0.04 s. Together they give a count of 2 and a sum of 21.04. Coupon 2 never ends and is
    // not measured.
    const qint64 t0 = 1000 * kS;
    metricas.cuponsEmEspera(u"V"_s, {1, 2}, em(t0));
    metricas.cuponsEmEspera(u"V"_s, {1, 2, 3}, em(t0 + 20 * kS));
    metricas.cupomEncerrado(1, u"F"_s, em(t0 + 21 * kS));
    metricas.cupomEncerrado(3, u"E"_s, em(t0 + 20 * kS + 40 * kMs));
    metricas.cuponsEmEspera(u"C"_s, {7}, em(t0));
    // The cancellation waits 200 s, above the 120 bucket, so it appears only at +Inf.
    metricas.cupomEncerrado(7, u"F"_s, em(t0 + 200 * kS));

    const QMap<QString, QString> esperadas{
        {uR"(vorantis_cupom_visto_ate_encerrado_segundos_bucket{tipo="venda",le="0.05"})"_s,
         u"1"_s},
        {uR"(vorantis_cupom_visto_ate_encerrado_segundos_bucket{tipo="venda",le="10"})"_s, u"1"_s},
        {uR"(vorantis_cupom_visto_ate_encerrado_segundos_bucket{tipo="venda",le="30"})"_s, u"2"_s},
        {uR"(vorantis_cupom_visto_ate_encerrado_segundos_count{tipo="venda"})"_s, u"2"_s},
        {uR"(vorantis_cupom_visto_ate_encerrado_segundos_sum{tipo="venda"})"_s, u"21.04"_s},
        {uR"(vorantis_cupom_visto_ate_encerrado_segundos_bucket{tipo="cancelamento",le="120"})"_s,
         u"0"_s},
        {uR"(vorantis_cupom_visto_ate_encerrado_segundos_bucket{tipo="cancelamento",le="+Inf"})"_s,
         u"1"_s},
        {uR"(vorantis_cupons_encerrados_total{tipo="venda",status_cupom="F"})"_s, u"1"_s},
        {uR"(vorantis_cupons_encerrados_total{tipo="venda",status_cupom="E"})"_s, u"1"_s},
        {uR"(vorantis_cupons_encerrados_total{tipo="cancelamento",status_cupom="F"})"_s, u"1"_s},
        {uR"(vorantis_cupons_encerrados_total{tipo="cancelamento",status_cupom="E"})"_s, u"0"_s}};
    for (auto it = esperadas.cbegin(); it != esperadas.cend(); ++it)
        EXPECT_EQ(amostra(it.key()), it.value()) << it.key().toStdString();
}

// A row missing from the loads is kept while a claim of it may still end here, and forgotten
// once it has been missing for the tolerance: its end is then counted but not measured.
TEST_F(CuponsNoRegistro, ARowMissingFromTheLoadsIsForgottenOnlyAfterTheTolerance)
{
    const qint64 t0 = 1000 * kS;
    const qint64 tolerancia = TCuponsVistos::kToleranciaNs;
    metricas.cuponsEmEspera(u"V"_s, {1, 2, 3}, em(t0));
    // 1 and 2 are claimed; 3 ends elsewhere. The next loads no longer list them.
    metricas.cuponsEmEspera(u"V"_s, {}, em(t0 + kS));
    // A load of the other kind leaves these alone.
    metricas.cuponsEmEspera(u"C"_s, {}, em(t0 + 2 * kS));
    // Coupon 1 ends a second short of the tolerance after its last load at t0 + 1 s, so it is
    // still measured.
    metricas.cupomEncerrado(1, u"F"_s, em(t0 + tolerancia));
    // The recovery reads the claim of 2 just before the tolerance runs out: kept.
    metricas.cupomReivindicado(2, u"V"_s, em(t0 + tolerancia));
    // By this load, coupon 3 has been missing for tolerance + 1 s and is forgotten. Coupon 2
    // survives because of the claim just above.
    metricas.cuponsEmEspera(u"V"_s, {}, em(t0 + tolerancia + 2 * kS));
    metricas.cupomEncerrado(2, u"F"_s, em(t0 + tolerancia + 3 * kS));
    // Coupon 3's end is counted under tipo "desconhecido" and has no wait.
    metricas.cupomEncerrado(3, u"F"_s, em(t0 + tolerancia + 4 * kS));

    EXPECT_EQ(amostra(uR"(vorantis_cupom_visto_ate_encerrado_segundos_count{tipo="venda"})"_s),
              u"2"_s);
    EXPECT_EQ(
        amostra(uR"(vorantis_cupom_visto_ate_encerrado_segundos_bucket{tipo="venda",le="120"})"_s),
        u"0"_s)
        << "both waits run from the first load, ten minutes before";
    EXPECT_EQ(amostra(uR"(vorantis_cupons_encerrados_total{tipo="venda",status_cupom="F"})"_s),
              u"2"_s);
    EXPECT_EQ(
        amostra(uR"(vorantis_cupons_encerrados_total{tipo="desconhecido",status_cupom="F"})"_s),
        u"1"_s);
}

TEST_F(CuponsNoRegistro, ARecoverysOutcomeIsWhatBecameOfTheRowMeanwhile)
{
    struct Caso {
        const char* nome;
        const char* fim; // the STATUS_CUPOM the row ended with, or none
        bool devolvido;
        const char* desfecho;
    };
    // Outcome by how the row ended: F gives autorizado, E gives recusado, and with no end the
    // devolvido flag chooses between nao_recebido and pendente.
    const Caso casos[] = {{"authorised", "F", false, "autorizado"},
                          {"refused", "E", false, "recusado"},
                          {"never received", nullptr, true, "nao_recebido"},
                          {"device could not tell", nullptr, false, "pendente"}};
    qint32 id = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ++id;
        // Comparing snapshots taken before and after each case shows that exactly one outcome
        // counter moved.
        const TRetratoDasMetricas antes = metricas.retrato();
        metricas.cupomReivindicado(id, u"V"_s, em(kS));
        if (caso.fim)
            metricas.cupomEncerrado(id, QString::fromLatin1(caso.fim), em(2 * kS));
        metricas.recuperacao(id, caso.devolvido);
        const TRetratoDasMetricas depois = metricas.retrato();
        for (std::size_t d = 0; d < kDesfechosDaRecuperacao; ++d) {
            const bool este = nomeDoDesfecho(static_cast<TDesfechoDaRecuperacao>(d)) ==
                              std::string_view(caso.desfecho);
            EXPECT_EQ(depois.recuperacoes[d] - antes.recuperacoes[d], este ? 1u : 0u) << d;
        }
        // Each outcome is hit by exactly one case, so each total reads 1 however many cases came
        // before it.
        EXPECT_EQ(amostra(u"vorantis_recuperacoes_total{desfecho=\"%1\"}"_s.arg(
                      QString::fromLatin1(caso.desfecho))),
                  u"1"_s);
    }
}

} // namespace
