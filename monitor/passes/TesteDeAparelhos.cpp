/*
 * Runs the device test. It clears the log, reads the active devices and, for each device whose
 * lock can be taken, configures the SAT module and logs whether the device answers that it is
 * free. A device locked elsewhere is logged and skipped.
 */
#include "monitor/passes/TesteDeAparelhos.h"

#include "common/Erro.h"
#include "data/DataModule.h"
#include "monitor/LogMonitor.h"
#include "sat/DataModuleSAT.h"
#include "sat/modulo/TravaDoAparelho.h"

#include <exception>

TTesteDeAparelhos::TTesteDeAparelhos(Tdm& aDm, TdmSAT& aSat, ILogMonitor& aLog)
    : m_dm(aDm)
    , m_sat(aSat)
    , m_log(aLog)
{
}

void TTesteDeAparelhos::doTestarAparelhos()
{
    m_log.doLimpaLog();
    try {
        testaAparelhos();
    } catch (const std::exception& e) {
        m_log.doAdicionaLog(mensagemDe(e));
    }
}

void TTesteDeAparelhos::testaAparelhos()
{
    const QList<TAparelhoSat> aparelhos = m_dm.doLeAparelhos();
    // Reaches the log as that last line through doTestarAparelhos.
    if (aparelhos.isEmpty())
        throw EVorantis(QStringLiteral("Não existem aparelhos cadastrados e ativos !"));
    for (const TAparelhoSat& aparelho : aparelhos) {
        const QString& numeroSerie = aparelho.numeroSerie;
        // The lock is held until the end of this iteration, across the configuration and the
        // query.
        const std::optional<TTravaDoAparelho> trava = TTravaDoAparelho::tenta(numeroSerie);
        if (!trava) {
            m_log.doAdicionaLog(QStringLiteral("Aparelho [Série: ") + numeroSerie +
                                QStringLiteral("] em uso por outro processo .."));
            continue;
        }
        m_sat.doConfiguraSAT(aparelho);
        const bool livre = m_sat.doAparelhoEstaLivre();
        m_log.doAdicionaLog(
            QStringLiteral("Aparelho [Série: ") + numeroSerie +
            (livre ? QStringLiteral("] livre ..") : QStringLiteral("] ocupado ..")));
    }
}
