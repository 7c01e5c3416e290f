#include "app/Modulos.h"

#include "common/Erro.h"

namespace {

[[noreturn]] void etapaAusente(const QString& aEtapa)
{
    throw EVorantis(aEtapa + QStringLiteral(" ainda não faz parte desta versão do Vorantis !"));
}

} // namespace

void criaModulos()
{
    // Creation point of `dm` (data/DataModule.h), then of `dmSAT` (sat/DataModule.SAT.h): each
    // is created here, in that order, once its class is part of the build.
}

void liberaModulos()
{
    // Release point of `dmSAT`, then of `dm`, in the reverse order of their creation.
}

TEtapasDoMonitor etapasDoPrograma()
{
    // Until the passes are written on top of `dm` and `dmSAT`, each reports that it is missing:
    // the monitor drops that failure and goes on, and the test run shows it in the log.
    TEtapasDoMonitor etapas;
    etapas.doProcessaVendas = [](ILogMonitor&) {
        etapaAusente(QStringLiteral("O processamento de vendas"));
    };
    etapas.doProcessaCancelamentos = [](ILogMonitor&) {
        etapaAusente(QStringLiteral("O processamento de cancelamentos"));
    };
    etapas.doTestarAparelhos = [](ILogMonitor&) {
        etapaAusente(QStringLiteral("O teste de aparelhos"));
    };
    return etapas;
}
