// The cost of the driver's two everyday paths against the SAT emulator with no latency: a
// set-up-and-command cycle (bind the library, ConsultarSAT, release it), as every monitor pass
// does per device, and one sale with its log lines and saved documents. The same cycle against
// the scripted test library, which answers from memory, shows the driver's own share.
#include "BancadaDoDriver.h"

#include <benchmark/benchmark.h>

namespace
{

void ciclo(benchmark::State& estado, const QString& biblioteca)
{
    BancadaDoDriver bancada(biblioteca);
    for (auto _ : estado) {
        bancada.driver.Inicializar();
        bancada.driver.ConsultarSAT();
        const bool livre = bancada.driver.Resposta().codigoDeRetorno == 8000;
        bancada.driver.DesInicializar();
        if (!livre) {
            estado.SkipWithError("the emulator did not answer 8000");
            break;
        }
    }
}

void CicloConsultarSAT(benchmark::State& estado)
{
    ciclo(estado, {});
}
BENCHMARK(CicloConsultarSAT)->Unit(benchmark::kMicrosecond);

#ifdef SAT_ROTEIRO
void CicloConsultarSATSemAparelho(benchmark::State& estado)
{
    ciclo(estado, QStringLiteral(SAT_ROTEIRO));
}
BENCHMARK(CicloConsultarSATSemAparelho)->Unit(benchmark::kMicrosecond);
#endif

void Venda(benchmark::State& estado)
{
    BancadaDoDriver bancada;
    vendeAmostra(estado, bancada);
}
BENCHMARK(Venda)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
