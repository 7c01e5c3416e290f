/*
 * Builds the monitor's three steps as callbacks. The sales and cancellation passes each check that
 * both global modules exist, take the monitor lock, wrap the log in TLogSeguro and run inside a
 * use turn of the data module after dropping its prepared statements. A failure to start a pass
 * becomes one prefixed log line instead of an exception. The device test checks the modules but
 * takes no lock and no wrapper.
 */
#include "monitor/passes/EtapasDosPasses.h"

#include "common/Erro.h"
#include "config/HelperIni.h"
#include "data/DataModule.h"
#include "monitor/passes/LogSeguro.h"
#include "monitor/passes/PasseDeCancelamentos.h"
#include "monitor/passes/PasseDeVendas.h"
#include "monitor/passes/SinaisDoCliente.h"
#include "monitor/passes/TesteDeAparelhos.h"
#include "monitor/passes/TravaDoMonitor.h"
#include "sat/DataModuleSAT.h"

#include <functional>
#include <optional>

namespace
{

using Corpo = std::function<void(Tdm& aDm, TdmSAT& aSat, ILogMonitor& aLog)>;

void exigeModulos()
{
    // The global modules may be null; they are checked before executaComModulos dereferences them.
    if (!dm)
        throw EVorantis(QStringLiteral("O módulo de dados não foi criado !"));
    if (!dmSAT)
        throw EVorantis(QStringLiteral("O módulo SAT não foi criado !"));
}

void executaComModulos(const std::function<void(Tdm& aDm, TdmSAT& aSat)>& aCorpo)
{
    // The turn is held for the whole body.
    TTurno turno(dm->uso());
    // A pass sees the database as it is now: a trigger or an index created since the last pass
    // is in the statements it prepares.
    dm->conexao.esqueceComandos();
    aCorpo(*dm, *dmSAT);
}

// A failure to take the lock or to reach the modules is the pass's own failure line.
void executaPasse(ILogMonitor& aDestino, const QString& aPrefixoDeErro, const Corpo& aCorpo)
{
    TLogSeguro aLog(aDestino);
    std::optional<TTravaDoMonitor> trava;
    try {
        exigeModulos();
        // An empty result means the lock was not taken, and the pass ends with no line.
        trava = TTravaDoMonitor::tenta();
    } catch (const EVorantis& e) {
        aLog.doAdicionaLog(aPrefixoDeErro + e.mensagem());
        return;
    }
    if (!trava)
        return;
    executaComModulos([&aLog, &aCorpo](Tdm& aDm, TdmSAT& aSat) { aCorpo(aDm, aSat, aLog); });
}

TPasseDeVendas::TModo modoDoPasseDeVendas()
{
    // Only the value 1 selects parallel; any other value, including the default 0, is sequential.
    return THelperIni::doLeInteger(ChavesIni::kSecaoConfiguracao, ChavesIni::kAparelhosEmParalelo,
                                   0) == 1
               ? TPasseDeVendas::TModo::Paralelo
               : TPasseDeVendas::TModo::Sequencial;
}

} // namespace

TEtapasDoMonitor etapasDosPasses()
{
    // Runs once, when the steps are built, before any pass.
    recusaDesligamentoDoClientePorSinal();
    TEtapasDoMonitor etapas;
    etapas.doProcessaVendas = [](ILogMonitor& aLog) {
        executaPasse(
            aLog, QStringLiteral("[ERRO MONITOR VENDAS] "),
            [](Tdm& aDm, TdmSAT& aSat, ILogMonitor& aLogSeguro) {
                // The mode is read on each pass, so a change in the ini applies from the next one.
                TPasseDeVendas(aDm, aSat, aLogSeguro, modoDoPasseDeVendas()).doProcessaVendas();
            });
    };
    etapas.doProcessaCancelamentos = [](ILogMonitor& aLog) {
        executaPasse(aLog, QStringLiteral("[ERRO MONITOR CANCELAMENTOS] "),
                     [](Tdm& aDm, TdmSAT& aSat, ILogMonitor& aLogSeguro) {
                         TPasseDeCancelamentos(aDm, aSat, aLogSeguro).doProcessaCancelamentos();
                     });
    };
    etapas.doTestarAparelhos = [](ILogMonitor& aLog) {
        try {
            exigeModulos();
        } catch (const EVorantis& e) {
            // Unlike the passes, the device test clears the log before showing its failure.
            aLog.doLimpaLog();
            aLog.doAdicionaLog(e.mensagem());
            return;
        }
        // No monitor lock is taken for the test.
        executaComModulos([&aLog](Tdm& aDm, TdmSAT& aSat) {
            TTesteDeAparelhos(aDm, aSat, aLog).doTestarAparelhos();
        });
    };
    return etapas;
}
