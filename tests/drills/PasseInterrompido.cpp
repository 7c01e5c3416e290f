// One sales pass on the database named by the working folder's Config.ini, killed (SIGKILL) the
// Nth time it reaches the named step boundary; a pass that never gets that far ends normally.
// Usage: vorantis_passe_interrompido BASE_FOLDER STEP N [paralelo]
#include "common/Erro.h"
#include "common/PastaBase.h"
#include "common/PontosDeMorte.h"
#include "data/DataModule.h"
#include "monitor/LogMonitor.h"
#include "monitor/passes/PasseDeVendas.h"
#include "sat/DataModuleSAT.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{

const char* g_etapa = nullptr;
int g_vezes = 0;

void talvezMorra(const char* aEtapa)
{
    if (std::strcmp(aEtapa, g_etapa) == 0 && --g_vezes == 0)
        ::kill(::getpid(), SIGKILL);
}

class LogNaSaida final : public ILogMonitor
{
public:
    void doAdicionaLog(const QString& aTexto) override
    {
        std::printf("%s\n", aTexto.toUtf8().constData());
    }
    void doLimpaLog() override {}
    void doLimpaEAdicionaLog(const QString& aTexto) override { doAdicionaLog(aTexto); }
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication aplicacao(argc, argv);
    if (argc != 4 && argc != 5)
        return 2;
    const TPasseDeVendas::TModo modo = argc == 5 && std::strcmp(argv[4], "paralelo") == 0
                                           ? TPasseDeVendas::TModo::Paralelo
                                           : TPasseDeVendas::TModo::Sequencial;
    PastaBase::substituiParaTestes(QString::fromLocal8Bit(argv[1]));
    g_etapa = argv[2];
    g_vezes = std::atoi(argv[3]);
    PontosDeMorte::instala(talvezMorra);
    try {
        Tdm dm;
        dm.DataModuleCreate();
        TdmSAT sat(dm);
        LogNaSaida log;
        TPasseDeVendas(dm, sat, log, modo).doProcessaVendas();
    } catch (const EVorantis& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
    return 0;
}
