// What a host process costs per call: the same driver commands against the SAT emulator with no
// latency, with the library in process (argument 0) and in vorantis-sat-host (argument 1). The
// scripted test library, which answers from memory, leaves the framing and the two pipe trips as
// nearly all that is measured.
#include "common/PastaBase.h"
#include "emulator/fixture/DispositivoEmulado.h"
#include "sat/driver/SatDriver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace
{

struct Bancada {
    Bancada(bool aIsolar, const QString& aBiblioteca = {})
        : aparelho(pasta.filePath(QStringLiteral("aparelho")), ConfiguracaoEmulador::pronta())
    {
        PastaBase::substituiParaTestes(pasta.filePath(QStringLiteral("base")));
        QDir().mkpath(PastaBase::sob({QStringLiteral("Log")}));
        driver.Modelo = TModeloSat::satDinamico_stdcall;
        driver.NomeDLL = aBiblioteca.isEmpty() ? aparelho.caminhoBiblioteca() : aBiblioteca;
        driver.ArqLOG = PastaBase::sob({QStringLiteral("Log"), QStringLiteral("log.txt")});
        driver.Config.setEhUTF8(true);
        driver.Config.infCFe_versaoDadosEnt = 0.07;
        driver.ConfigArquivos.SalvarCFe = true;
        driver.ConfigArquivos.SalvarEnvio = true;
        driver.ConfigArquivos.SepararPorMes = true;
        driver.OnGetcodigoDeAtivacao = [](QByteArray& chave) {
            chave = "12345678";
        };
        driver.Isolamento.ativo = aIsolar;
        driver.Isolamento.programa = QStringLiteral(VORANTIS_SAT_HOST);
        driver.Isolamento.numeroSerie = QStringLiteral("900004019");
    }
    ~Bancada() { PastaBase::substituiParaTestes(QString()); }

    QTemporaryDir pasta;
    DispositivoEmulado aparelho;
    TSatDriver driver;
};

void consultas(benchmark::State& estado, const QString& aBiblioteca)
{
    Bancada bancada(estado.range(0) != 0, aBiblioteca);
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
    Bancada bancada(estado.range(0) != 0);
    for (auto _ : estado) {
        bancada.driver.Inicializar();
        bancada.driver.ConsultarSAT();
        bancada.driver.DesInicializar();
    }
}
BENCHMARK(CicloConsultarSAT)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void Venda(benchmark::State& estado)
{
    Bancada bancada(estado.range(0) != 0);
    QFile arquivo(QStringLiteral(VORANTIS_SAMPLES_DIR "/cfe.xml"));
    arquivo.open(QIODevice::ReadOnly);
    const QByteArray documento = arquivo.readAll();
    bancada.driver.Inicializar();
    for (auto _ : estado) {
        bancada.driver.CFe().LoadFromXml(documento);
        bancada.driver.EnviarDadosVenda();
        if (bancada.driver.Resposta().codigoDeRetorno != 6000) {
            estado.SkipWithError("the emulator did not authorise the sale");
            break;
        }
    }
}
BENCHMARK(Venda)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
