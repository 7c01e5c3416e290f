// The figures' share of a device call and of a coupon's end, once their series exist, alone and
// with threads reporting at once; the allocations per report are counted by replacing the global
// operator new. And the text of a scrape with ten devices of ten functions each.
#include "common/MetricasDoMonitor.h"
#include "common/TextoDasMetricas.h"
#include "sat/driver/MedicaoDaChamada.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <new>

namespace
{

std::atomic<long long> g_alocacoes{0};

} // namespace

void* operator new(std::size_t aTamanho)
{
    g_alocacoes.fetch_add(1, std::memory_order_relaxed);
    if (void* bloco = std::malloc(aTamanho ? aTamanho : 1))
        return bloco;
    throw std::bad_alloc();
}

void operator delete(void* aBloco) noexcept
{
    std::free(aBloco);
}

void operator delete(void* aBloco, std::size_t) noexcept
{
    std::free(aBloco);
}

namespace
{

const QString kFuncao = QStringLiteral("EnviarDadosVenda");

// Allocations per iteration of the timed loop, on this thread and the others together.
class Alocacoes final
{
public:
    explicit Alocacoes(benchmark::State& aEstado)
        : m_estado(aEstado)
        , m_antes(g_alocacoes.load())
    {
    }
    ~Alocacoes()
    {
        m_estado.counters["alocacoes"] = benchmark::Counter(double(g_alocacoes.load() - m_antes),
                                                            benchmark::Counter::kAvgIterations);
    }

private:
    benchmark::State& m_estado;
    long long m_antes;
};

QString aparelhoDoFio(const benchmark::State& aEstado)
{
    return QStringLiteral("90000%1").arg(aEstado.thread_index(), 4, 10, QLatin1Char('0'));
}

// chamadaIniciada and chamadaConcluida, as the driver reports every call. Each thread has a
// device of its own; with one device for all, the threads contend for the same lock anyway.
void ChamadaNoRegistro(benchmark::State& aEstado)
{
    TMetricasDoMonitor& metricas = TMetricasDoMonitor::doProcesso();
    const QString aparelho = aparelhoDoFio(aEstado);
    metricas.chamadaIniciada(aparelho);
    metricas.chamadaConcluida(aparelho, kFuncao, TDesfechoDaChamada::Ok, 1, 0);
    qint64 duracao = 0;
    {
        const Alocacoes alocacoes(aEstado);
        for (auto _ : aEstado) {
            metricas.chamadaIniciada(aparelho);
            metricas.chamadaConcluida(aparelho, kFuncao, TDesfechoDaChamada::Ok, duracao, duracao);
            duracao = (duracao + 7919) % (90LL * 1000 * 1000 * 1000);
        }
    }
}
BENCHMARK(ChamadaNoRegistro)->Threads(1)->Threads(4)->UseRealTime();

// The whole of what the driver adds to a call: the measurement object, its two clocks and the
// reading of the answer's code.
void MedicaoDeUmaChamada(benchmark::State& aEstado)
{
    const QString aparelho = aparelhoDoFio(aEstado);
    const std::string resposta = "123456|06000|0000|Emitido com sucesso + conteúdo notas.|||";
    TMedicaoDaChamada(aparelho, kFuncao).respondeu(resposta);
    {
        const Alocacoes alocacoes(aEstado);
        for (auto _ : aEstado) {
            TMedicaoDaChamada medicao(aparelho, kFuncao);
            medicao.respondeu(resposta);
        }
    }
}
BENCHMARK(MedicaoDeUmaChamada)->Threads(1)->Threads(4)->UseRealTime();

// A coupon seen waiting and then ended, as a load and an end report it; the load of one row stands
// for the share of one row in a load.
void CupomVistoEEncerrado(benchmark::State& aEstado)
{
    TMetricasDoMonitor metricas;
    qint32 id = 0;
    const QString venda = QStringLiteral("V");
    const QString finalizado = QStringLiteral("F");
    for (auto _ : aEstado) {
        metricas.cupomReivindicado(++id, venda);
        metricas.cupomEncerrado(id, finalizado);
        metricas.recuperacao(id, false);
    }
}
BENCHMARK(CupomVistoEEncerrado);

void TextoDeUmaRaspagem(benchmark::State& aEstado)
{
    TMetricasDoMonitor metricas;
    for (int a = 0; a < 10; ++a)
        for (int f = 0; f < 10; ++f) {
            const QString aparelho = QStringLiteral("9000000%1").arg(a, 2, 10, QLatin1Char('0'));
            metricas.chamadaIniciada(aparelho);
            metricas.chamadaConcluida(aparelho, QStringLiteral("Funcao%1").arg(f),
                                      TDesfechoDaChamada::Ok, 1000 * 1000, 0);
        }
    for (auto _ : aEstado)
        benchmark::DoNotOptimize(textoDasMetricas(metricas.retrato()));
}
BENCHMARK(TextoDeUmaRaspagem)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
