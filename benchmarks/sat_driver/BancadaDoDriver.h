#pragma once

#include "common/PastaBase.h"
#include "sat/driver/SatDriver.h"
#include "support/emulador/DispositivoEmulado.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// A driver ready for commands against an emulated device with no latency (or against
// aBiblioteca), its log and saved documents in a temporary base folder. With aHospedeiro, the
// library runs in that host program instead of in process.
struct BancadaDoDriver {
    explicit BancadaDoDriver(const QString& aBiblioteca = {}, const QString& aHospedeiro = {})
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
        driver.ConfigArquivos.SalvarCFeCanc = true;
        driver.ConfigArquivos.SalvarEnvio = true;
        driver.ConfigArquivos.SepararPorMes = true;
        driver.OnGetcodigoDeAtivacao = [](QByteArray& chave) {
            chave = "12345678";
        };
        driver.Isolamento.ativo = !aHospedeiro.isEmpty();
        driver.Isolamento.programa = aHospedeiro;
        driver.Isolamento.numeroSerie = QStringLiteral("900004019");
    }
    ~BancadaDoDriver() { PastaBase::substituiParaTestes(QString()); }

    QTemporaryDir pasta;
    DispositivoEmulado aparelho;
    TSatDriver driver;
};

// One sale of the sample document per iteration through aBancada's driver.
inline void vendeAmostra(benchmark::State& aEstado, BancadaDoDriver& aBancada)
{
    QFile arquivo(QStringLiteral(VORANTIS_SAMPLES_DIR "/cfe.xml"));
    arquivo.open(QIODevice::ReadOnly);
    const QByteArray documento = arquivo.readAll();
    aBancada.driver.Inicializar();
    for (auto _ : aEstado) {
        aBancada.driver.CFe().LoadFromXml(documento);
        aBancada.driver.EnviarDadosVenda();
        if (aBancada.driver.Resposta().codigoDeRetorno != 6000) {
            aEstado.SkipWithError("the emulator did not authorise the sale");
            break;
        }
    }
}
