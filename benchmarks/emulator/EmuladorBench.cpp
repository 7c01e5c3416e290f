/*
 * Times the emulated SAT library through dlopen and dlsym, the way the program calls a real one.
 * Each benchmark makes a DispositivoEmulado in a temporary folder, which supplies the library path
 * and a log that is cleared after or during the run. One benchmark pays, in every iteration, for
 * loading, binding every function, one status query and unloading. The other loads once and times
 * sales of the sample document.
 */
#include "support/emulador/DispositivoEmulado.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdexcept>

namespace
{

using ConsultarSAT = const char* (*)(int);
using EnviarDadosVenda = const char* (*)(int, const char*, const char*);

// The sixteen entry points looked up on each load. Their addresses are only kept from being
// optimised away and are never checked.
const char* const funcoes[] = {"AssociarAssinatura",
                               "AtivarSAT",
                               "AtualizarSoftwareSAT",
                               "BloquearSAT",
                               "CancelarUltimaVenda",
                               "ComunicarCertificadoICPBRASIL",
                               "ConfigurarInterfaceDeRede",
                               "ConsultarNumeroSessao",
                               "ConsultarSAT",
                               "ConsultarStatusOperacional",
                               "DesbloquearSAT",
                               "EnviarDadosVenda",
                               "ExtrairLogs",
                               "TesteFimAFim",
                               "TrocarCodigoDeAtivacao",
                               "ConsultarUltimaSessaoFiscal"};

QByteArray amostraDeVenda()
{
    QFile arquivo(QDir(QStringLiteral(VORANTIS_SAMPLES_DIR)).filePath(QStringLiteral("cfe.xml")));
    if (!arquivo.open(QIODevice::ReadOnly))
        throw std::runtime_error("cfe.xml not found");
    return arquivo.readAll();
}

// Bind the sixteen functions, ask whether the device is free, release: what the program does
// before every operation on a device.
void BM_LigaConsultaLibera(benchmark::State& state)
{
    QTemporaryDir pasta;
    const DispositivoEmulado aparelho(pasta.filePath(QStringLiteral("sat")),
                                      ConfiguracaoEmulador::pronta());
    const QByteArray caminho = aparelho.caminhoBiblioteca().toLocal8Bit();
    int sessao = 0;
    for (auto _ : state) {
        // RTLD_NOW resolves every symbol at load time, so that cost falls inside the timed loop.
        // RTLD_LOCAL keeps the symbols out of the global namespace.
        void* handle = dlopen(caminho.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            throw std::runtime_error(dlerror());
        for (const char* nome : funcoes)
            benchmark::DoNotOptimize(dlsym(handle, nome));
        const auto consulta = reinterpret_cast<ConsultarSAT>(dlsym(handle, "ConsultarSAT"));
        // The session goes 1, 2, … up to 999998 and then wraps to 0 through the modulo.
        benchmark::DoNotOptimize(consulta(++sessao % 999999));
        // Each iteration closes the handle it opened, so every round pays for its own load.
        dlclose(handle);
    }
    // Clears the device log that the timed rounds wrote.
    aparelho.apagaLog();
}
BENCHMARK(BM_LigaConsultaLibera)->Unit(benchmark::kMicrosecond);

// One sale of the sample document with the library already loaded and no latency.
void BM_Venda(benchmark::State& state)
{
    QTemporaryDir pasta;
    const DispositivoEmulado aparelho(pasta.filePath(QStringLiteral("sat")),
                                      ConfiguracaoEmulador::pronta());
    void* handle =
        dlopen(aparelho.caminhoBiblioteca().toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw std::runtime_error(dlerror());
    const auto venda = reinterpret_cast<EnviarDadosVenda>(dlsym(handle, "EnviarDadosVenda"));
    const QByteArray documento = amostraDeVenda();
    int sessao = 0;
    for (auto _ : state) {
        const char* resposta = venda(++sessao % 999999, "12345678", documento.constData());
        // Only the five characters at offset 7 of the answer are compared. Any other value ends
        // the run with the answer as the error text.
        if (QByteArray(resposta).mid(7, 5) != "06000") {
            state.SkipWithError(resposta);
            break;
        }
        // The device log grows with every sale; keep it from weighing on later rounds.
        if (sessao % 500 == 0) {
            state.PauseTiming();
            aparelho.apagaLog();
            state.ResumeTiming();
        }
    }
    dlclose(handle);
}
BENCHMARK(BM_Venda)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
