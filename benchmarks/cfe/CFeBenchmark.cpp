/*
 * Measures CFe parsing and XML generation on the sample sale grown to 1 and to 500 items, reported
 * in microseconds. vendaComItens builds the input text once per benchmark. Each benchmark times
 * one of three things on a TCFe set up by modeloComoNaConfiguracao: parsing alone, generation from
 * an object loaded before the loop, or both in turn.
 */
#include "sat/cfe/CFe.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <stdexcept>

namespace
{

// The application sample with its one item repeated, numbered 1 to n.
QByteArray vendaComItens(int itens)
{
    QFile arquivo(
        QDir(QStringLiteral(VORANTIS_SAMPLES_DIR)).filePath(QStringLiteral("cfe-teste.xml")));
    if (!arquivo.open(QIODevice::ReadOnly))
        throw std::runtime_error("cfe-teste.xml not found");
    const QByteArray venda = arquivo.readAll();
    // Only the first det element is taken as the template. The length of "</det>" without its
    // terminator, 6, moves fim past the closing tag.
    const qsizetype inicio = venda.indexOf("<det ");
    const qsizetype fim = venda.indexOf("</det>") + int(sizeof("</det>") - 1);
    const QByteArray item = venda.mid(inicio, fim - inicio);
    QByteArray todos;
    for (int n = 1; n <= itens; ++n)
        todos += QByteArray(item).replace("nItem=\"1\"", "nItem=\"" + QByteArray::number(n) + '"');
    return venda.left(inicio) + todos + venda.mid(fim);
}

TCFe modeloComoNaConfiguracao()
{
    TCFe cfe;
    cfe.ide.mod = 59;
    cfe.infCFe.versaoDadosEnt = 0.07;
    cfe.IdentarXML = true;
    cfe.TamanhoIdentacao = 3;
    return cfe;
}

void BM_LerVenda(benchmark::State& state)
{
    const QByteArray documento = vendaComItens(static_cast<int>(state.range(0)));
    TCFe cfe = modeloComoNaConfiguracao();
    for (auto _ : state) {
        cfe.LoadFromXml(documento);
        benchmark::DoNotOptimize(cfe.Det.data());
    }
    // Throughput counts the input document's bytes once per iteration.
    state.SetBytesProcessed(state.iterations() * documento.size());
}

void BM_GerarVenda(benchmark::State& state)
{
    TCFe cfe = modeloComoNaConfiguracao();
    cfe.LoadFromXml(vendaComItens(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        const QByteArray gerado = cfe.GerarXml();
        benchmark::DoNotOptimize(gerado.constData());
    }
}

// What a sale costs the SAT module between the queue and the device.
void BM_LerERegenerarVenda(benchmark::State& state)
{
    const QByteArray documento = vendaComItens(static_cast<int>(state.range(0)));
    TCFe cfe = modeloComoNaConfiguracao();
    for (auto _ : state) {
        cfe.LoadFromXml(documento);
        const QByteArray gerado = cfe.GerarXml();
        benchmark::DoNotOptimize(gerado.constData());
    }
    // Counts only the input bytes, not the generated ones.
    state.SetBytesProcessed(state.iterations() * documento.size());
}

BENCHMARK(BM_LerVenda)->Arg(1)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GerarVenda)->Arg(1)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LerERegenerarVenda)->Arg(1)->Arg(500)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
