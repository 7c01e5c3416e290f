#include "monitor/Modulos.h"

#include "common/Erro.h"
#include "data/ChavesConexao.h"
#include "data/DataModule.h"
#include "monitor/RelatorioDeFalha.h"
#include "monitor/passes/EtapasDosPasses.h"
#include "monitor/passes/ModulosDosTrabalhadores.h"
#include "monitor/passes/TravaDoMonitor.h"
#include "sat/DataModuleSAT.h"

#include <memory>

namespace
{

std::unique_ptr<Tdm> g_dm;
std::unique_ptr<TdmSAT> g_dmSAT;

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

namespace
{

// A monitor that stops hands its devices over at once instead of letting their leases run out.
// Not while another program of this base folder is in a pass: it is the same owner.
void liberaPosses()
{
    if (!dm || !dm->conexao.Connected())
        return;
    try {
        const std::optional<TTravaDoMonitor> trava = TTravaDoMonitor::tenta();
        if (!trava)
            return;
        TTurno turno(dm->uso());
        dm->doLiberaPosses();
    } catch (const EVorantis&) {
        // The leases then run out by themselves.
    }
}

} // namespace

void liberaModulos()
{
    ModulosDosTrabalhadores::liberaTodos();
    liberaPosses();
    dmSAT = nullptr;
    g_dmSAT.reset();
    dm = nullptr;
    g_dm.reset();
}

TEtapasDoMonitor etapasDoPrograma()
{
    return etapasDosPasses();
}
