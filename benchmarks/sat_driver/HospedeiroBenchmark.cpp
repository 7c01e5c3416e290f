// What a host process costs per call: the same driver commands against the SAT emulator with no
// latency, with the library in process (argument 0) and in vorantis-sat-host (argument 1). The
// scripted test library, which answers from memory, leaves the framing and the two pipe trips as
// nearly all that is measured.
#include "BancadaDoDriver.h"

#include <benchmark/benchmark.h>

namespace
{

// Argument 1 runs the library in the host program, 0 in process.
QString hospedeiro(const benchmark::State& aEstado)
{
    return aEstado.range(0) != 0 ? QStringLiteral(VORANTIS_SAT_HOST) : QString();
}

void consultas(benchmark::State& estado, const QString& aBiblioteca)
{
    BancadaDoDriver bancada(aBiblioteca, hospedeiro(estado));
    bancada.driver.Inicializar();
    for (auto _ : estado) {
        bancada.driver.ConsultarSAT();
        if (bancada.driver.Resposta().codigoDeRetorno != 8000) {
            estado.SkipWithError("the library did not answer 8000");
            break;
        }
    }
}

void ConsultarSAT(benchmark::State& estado)
{
    consultas(estado, {});
}
BENCHMARK(ConsultarSAT)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void ConsultarSATSemAparelho(benchmark::State& estado)
{
    consultas(estado, QStringLiteral(SAT_ROTEIRO));
}
BENCHMARK(ConsultarSATSemAparelho)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A monitor binds the library afresh at every set-up; the host stays alive between set-ups.
void CicloConsultarSAT(benchmark::State& estado)
{
    BancadaDoDriver bancada({}, hospedeiro(estado));
    for (auto _ : estado) {
        bancada.driver.Inicializar();
        bancada.driver.ConsultarSAT();
        bancada.driver.DesInicializar();
    }
}
BENCHMARK(CicloConsultarSAT)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void Venda(benchmark::State& estado)
{
    BancadaDoDriver bancada({}, hospedeiro(estado));
    vendeAmostra(estado, bancada);
}
BENCHMARK(Venda)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
