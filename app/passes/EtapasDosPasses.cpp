/*
 * Builds the monitor's three step bodies on top of the global modules dm and dmSAT. Before a sales
 * or cancellation pass runs, both modules must exist and the monitor file lock must be taken. A
 * failure of either is logged under the pass's prefix; a lock held elsewhere skips the pass with
 * no line. The device test checks the modules but takes no lock. Each body then runs with a TTurno
 * held on dm's use.
 */
#include "app/passes/EtapasDosPasses.h"

#include "app/passes/PasseDeCancelamentos.h"
#include "app/passes/PasseDeVendas.h"
#include "app/passes/SinaisDoCliente.h"
#include "app/passes/TesteDeAparelhos.h"
#include "app/passes/TravaDoMonitor.h"
#include "common/Erro.h"
#include "data/DataModule.h"
#include "sat/DataModuleSAT.h"

#include <functional>
#include <optional>

namespace
{

using Corpo = std::function<void(Tdm& aDm, TdmSAT& aSat)>;

void exigeModulos()
{
    // dm is checked first, so a missing dm is the reported failure even when both are missing.
    if (!dm)
        throw EVorantis(QStringLiteral("O módulo de dados não foi criado !"));
    if (!dmSAT)
        throw EVorantis(QStringLiteral("O módulo SAT não foi criado !"));
}

void executaComModulos(const Corpo& aCorpo)
{
    // The turn is held for the whole body and released even if the body throws.
    TTurno turno(dm->uso());
    aCorpo(*dm, *dmSAT);
}

// A failure to take the lock or to reach the modules is the pass's own failure line.
void executaPasse(ILogMonitor& aLog, const QString& aPrefixoDeErro, const Corpo& aCorpo)
{
    // Optional so that the lock, once taken, lives until executaComModulos returns.
    std::optional<TTravaDoMonitor> trava;
    try {
        exigeModulos();
        trava = TTravaDoMonitor::tenta();
    } catch (const EVorantis& e) {
        aLog.doAdicionaLog(aPrefixoDeErro + e.mensagem());
        return;
    }
    // Empty means another holder has the lock: the pass is skipped silently.
    if (!trava)
        return;
    executaComModulos(aCorpo);
}

} // namespace

TEtapasDoMonitor etapasDosPasses()
{
    recusaDesligamentoDoClientePorSinal();
    TEtapasDoMonitor etapas;
    etapas.doProcessaVendas = [](ILogMonitor& aLog) {
        executaPasse(aLog, QStringLiteral("[ERRO MONITOR VENDAS] "),
                     [&aLog](Tdm& aDm, TdmSAT& aSat) {
                         TPasseDeVendas(aDm, aSat, aLog).doProcessaVendas();
                     });
    };
    etapas.doProcessaCancelamentos = [](ILogMonitor& aLog) {
        executaPasse(aLog, QStringLiteral("[ERRO MONITOR CANCELAMENTOS] "),
                     [&aLog](Tdm& aDm, TdmSAT& aSat) {
                         TPasseDeCancelamentos(aDm, aSat, aLog).doProcessaCancelamentos();
                     });
    };
    etapas.doTestarAparelhos = [](ILogMonitor& aLog) {
        try {
            exigeModulos();
        } catch (const EVorantis& e) {
            // The test clears the log before its message, unlike the passes, which append.
            aLog.doLimpaLog();
            aLog.doAdicionaLog(e.mensagem());
            return;
        }
        executaComModulos([&aLog](Tdm& aDm, TdmSAT& aSat) {
            TTesteDeAparelhos(aDm, aSat, aLog).doTestarAparelhos();
        });
    };
    return etapas;
}
