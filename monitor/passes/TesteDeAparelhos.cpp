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
    m_dm.doCarregaAparelhos();
    TConsulta& aparelhos = m_dm.qryAparelhoSAT;
    if (aparelhos.IsEmpty())
        throw EVorantis(QStringLiteral("Não existem aparelhos cadastrados e ativos !"));
    for (; !aparelhos.Eof(); aparelhos.Next()) {
        const QString numeroSerie =
            aparelhos.FieldByName(QStringLiteral("NUMERO_SERIE")).AsString();
        const std::optional<TTravaDoAparelho> trava = TTravaDoAparelho::tenta(numeroSerie);
        if (!trava) {
            m_log.doAdicionaLog(QStringLiteral("Aparelho [Série: ") + numeroSerie +
                                QStringLiteral("] em uso por outro processo .."));
            continue;
        }
        m_sat.doConfiguraSAT(QString());
        const bool livre = m_sat.doAparelhoEstaLivre();
        m_log.doAdicionaLog(
            QStringLiteral("Aparelho [Série: ") + numeroSerie +
            (livre ? QStringLiteral("] livre ..") : QStringLiteral("] ocupado ..")));
    }
}
