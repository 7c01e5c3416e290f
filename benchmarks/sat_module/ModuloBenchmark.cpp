#include "sat/cfe/CFe.h"
#include "sat/driver/TextoSat.h"
#include "sat/modulo/TextoOitoBits.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace
{

// The application sample cfe.xml, as the queue row holds it, with its item repeated.
QString vendaComItens(int aItens)
{
    QFile arquivo(QDir(QStringLiteral(VORANTIS_SAMPLES_DIR)).filePath(u"cfe.xml"_s));
    if (!arquivo.open(QIODevice::ReadOnly))
        throw std::runtime_error("cfe.xml not found");
    const QString venda = QString::fromUtf8(arquivo.readAll());
    const qsizetype inicio = venda.indexOf(u"<det "_s);
    const qsizetype fim = venda.indexOf(u"</det>"_s) + 6;
    const QString item = venda.mid(inicio, fim - inicio);
    QString itens;
    for (int n = 1; n <= aItens; ++n)
        itens += QString(item).replace(u"nItem=\"1\""_s, u"nItem=\"%1\""_s.arg(n));
    return venda.left(inicio) + itens + venda.mid(fim);
}

// The sale model as a set-up leaves it.
TCFe modeloConfigurado()
{
    TCFe cfe;
    cfe.ide.mod = 59;
    cfe.infCFe.versaoDadosEnt = 0.07;
    cfe.IdentarXML = true;
    cfe.TamanhoIdentacao = 3;
    return cfe;
}

// The 8-bit hand-over of the queued text alone.
void BM_EntregaOitoBits(benchmark::State& state)
{
    const QString venda = vendaComItens(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const QByteArray oitoBits = TextoOitoBits::documentoParaModelo(venda);
        benchmark::DoNotOptimize(oitoBits.constData());
    }
    state.SetBytesProcessed(state.iterations() * venda.size());
}

// What doAutorizaCupom does to a queued sale before the device is called: the 8-bit hand-over,
// the reading into the model, the regeneration and the trimming for sending.
void BM_LerERegenerarVendaDaFila(benchmark::State& state)
{
    const QString venda = vendaComItens(static_cast<int>(state.range(0)));
    TCFe cfe = modeloConfigurado();
    for (auto _ : state) {
        cfe.LoadFromXml(TextoOitoBits::documentoParaModelo(venda));
        const QByteArray dadosVenda = TextoSat::documentoParaEnvio(cfe.GerarXml());
        benchmark::DoNotOptimize(dadosVenda.constData());
    }
    state.SetBytesProcessed(state.iterations() * venda.size());
}

BENCHMARK(BM_EntregaOitoBits)->Arg(1)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LerERegenerarVendaDaFila)->Arg(1)->Arg(500)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
