#include "app/Modulos.h"

#include "app/RelatorioDeFalha.h"
#include "common/Erro.h"
#include "data/ChavesConexao.h"
#include "data/DataModule.h"
#include "sat/DataModuleSAT.h"

#include <memory>

namespace
{

std::unique_ptr<Tdm> g_dm;
std::unique_ptr<TdmSAT> g_dmSAT;

[[noreturn]] void etapaAusente(const QString& aEtapa)
{
    throw EVorantis(aEtapa + QStringLiteral(" ainda não faz parte desta versão do Vorantis !"));
}

} // namespace

bool criaModulos(const TAoFalharCriacao& aAoFalhar)
{
    RelatorioDeFalha::registraSegredo(ChavesConexao::kSenhaPadrao);
    try {
        g_dm = std::make_unique<Tdm>();
        dm = g_dm.get();
        dm->DataModuleCreate();
    } catch (...) {
        if (!aAoFalhar(std::current_exception(), QStringLiteral("criação do módulo de dados")))
            return false;
    }
    if (!dm)
        return true;
    try {
        g_dmSAT = std::make_unique<TdmSAT>(*dm);
        dmSAT = g_dmSAT.get();
    } catch (...) {
        if (!aAoFalhar(std::current_exception(), QStringLiteral("criação do módulo SAT")))
            return false;
    }
    return true;
}

void liberaModulos()
{
    dmSAT = nullptr;
    g_dmSAT.reset();
    dm = nullptr;
    g_dm.reset();
}

TEtapasDoMonitor etapasDoPrograma()
{
    // Until the passes are written on top of `dm` and `dmSAT`, each reports that it is missing:
    // the monitor drops that failure and goes on, and the service shows it on its error stream.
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
