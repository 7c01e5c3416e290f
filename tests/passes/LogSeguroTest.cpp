// The passes' log loses a line it cannot write, and says how many when the log takes lines again,
// in whichever pass that is.
#include "monitor/passes/LogSeguro.h"

#include "common/Erro.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace
{

// A log whose destination is away for a while, as a closed output or a window that went away.
class LogIntermitente final : public ILogMonitor
{
public:
    void doAdicionaLog(const QString& aTexto) override { escreve(aTexto); }
    void doLimpaLog() override { exigePresente(); }
    void doLimpaEAdicionaLog(const QString& aTexto) override { escreve(aTexto); }

    bool fora = false;
    QStringList linhas;

private:
    void exigePresente() const
    {
        if (fora)
            throw EVorantis(QStringLiteral("saída fechada"));
    }
    void escreve(const QString& aTexto)
    {
        exigePresente();
        linhas << aTexto;
    }
};

TEST(LogSeguro, LinesLostWhileTheLogWasAwayAreCountedWhenItTakesLinesAgain)
{
    LogIntermitente destino;
    TLogSeguro primeiroPasse(destino);
    primeiroPasse.doAdicionaLog(QStringLiteral("um"));
    destino.fora = true;
    EXPECT_NO_THROW(primeiroPasse.doAdicionaLog(QStringLiteral("dois")));
    EXPECT_NO_THROW(primeiroPasse.doLimpaEAdicionaLog(QStringLiteral("três")));
    EXPECT_NO_THROW(primeiroPasse.doLimpaLog());

    TLogSeguro segundoPasse(destino);
    segundoPasse.doAdicionaLog(QStringLiteral("quatro"));
    destino.fora = false;
    segundoPasse.doAdicionaLog(QStringLiteral("cinco"));
    primeiroPasse.doAdicionaLog(QStringLiteral("seis"));

    EXPECT_EQ(destino.linhas,
              (QStringList{QStringLiteral("um"),
                           QStringLiteral("3 linha(s) do log não puderam ser escritas antes desta"),
                           QStringLiteral("cinco"), QStringLiteral("seis")}));
}

} // namespace
