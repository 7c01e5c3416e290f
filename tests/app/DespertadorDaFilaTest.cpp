// The queue's wake-up tells the operator how its listening goes, one line per change: on, on a
// database without the trigger (every sale then waits for the timer), or off and why. Each line
// goes through the passes' safe log, so a log that cannot take it never ends the program.
#include "monitor/DespertadorDaFila.h"

#include "common/Erro.h"
#include "config/HelperIni.h"
#include "monitor/CicloMonitor.h"
#include "support/Ambiente.h"
#include "support/AvisosDaFila.h"
#include "support/BancoDeTeste.h"
#include "support/Espera.h"
#include "support/LogGravado.h"

#include <QRegularExpression>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace
{

using AvisosDaFila::kDesligados;
using AvisosDaFila::kLigados;
using AvisosDaFila::kSemGatilho;

// The schema's own trigger, made again as an upgrade of the database would make it.
QString gatilhoDoEsquema()
{
    const QString criacao = u"CREATE TRIGGER TR_TB_CUPOM_AVISO"_s;
    for (const QString& comando : BancoDeTeste::comandosDoEsquema())
        if (comando.startsWith(criacao))
            return u"CREATE OR ALTER TRIGGER TR_TB_CUPOM_AVISO"_s + comando.mid(criacao.size());
    throw std::runtime_error("db/schema.sql has no TR_TB_CUPOM_AVISO");
}

// A monitor whose passes only count, on a database of the test's own, with the wake-up wired to
// its cycle as the window and the service wire theirs. No pass comes from the timer while a test
// runs: every pass is a wake-up.
class DespertadorDaFilaTest : public ::testing::Test
{
protected:
    DespertadorDaFilaTest()
    {
        ciclo.defineEtapas([this] { ++passes; }, [] {});
        ciclo.defineIntervalo(600);
        ligaDespertador(ciclo, despertador, log);
    }

    ~DespertadorDaFilaTest() override
    {
        ciclo.para();
        ciclo.aguardaFim();
    }

    bool esperaLinhas(const QStringList& aLinhas)
    {
        return esperaAte([&] { return log.linhas() == aLinhas; });
    }

    // A sale inserted as a point of sale does; whether a pass came for it. A pass that a
    // registration after a break started for what may have come meanwhile ends first.
    bool vendaDesperta()
    {
        serveEventos(100);
        if (!esperaAte([&] { return !ciclo.passeEmAndamento() && !ciclo.despertarPendente(); }))
            return false;
        const int antes = passes;
        banco.insereCupom();
        return esperaAte([&] { return passes > antes; });
    }

    void cortaAnexos()
    {
        banco.executa(
            u"DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"_s);
    }

    DiretorioDeTrabalho trabalho;
    BancoDeTeste banco;
    // Whether the log refuses what it is given, as a closed output does.
    std::atomic<bool> saidaFechada{false};
    LogGravado log;
    std::atomic<int> passes{0};
    TCicloMonitor ciclo;
    TDespertadorDaFila despertador;
};

TEST_F(DespertadorDaFilaTest, WithTheTriggerItSaysOnceThatItListensAndEachStartSaysItAgain)
{
    ciclo.inicia();
    ASSERT_TRUE(esperaLinhas({kLigados}));
    EXPECT_TRUE(vendaDesperta()) << "the line tells the truth";
    serveEventos(4500);
    EXPECT_EQ(log.linhas(), QStringList{kLigados}) << "not once per check";

    ciclo.para();
    serveEventos(500);
    EXPECT_EQ(log.linhas(), QStringList{kLigados}) << "a stop is the operator's own doing";
    ciclo.inicia();
    EXPECT_TRUE(esperaLinhas({kLigados, kLigados}));
}

struct CasoSemGatilho {
    const char* nome;
    QString comando;
};

void PrintTo(const CasoSemGatilho& aCaso, std::ostream* aSaida)
{
    *aSaida << aCaso.nome;
}

class SemGatilhoTest : public DespertadorDaFilaTest,
                       public ::testing::WithParamInterface<CasoSemGatilho>
{
};

TEST_P(SemGatilhoTest, ItSaysItHasNoEffectAndSaysItListensOnceTheTriggerIsBack)
{
    banco.executa(GetParam().comando);
    ciclo.inicia();
    ASSERT_TRUE(esperaLinhas({kSemGatilho}));
    const int antes = passes;
    banco.insereCupom();
    serveEventos(3000);
    EXPECT_EQ(passes, antes) << "the line tells the truth: nothing announces the sale";

    banco.executa(gatilhoDoEsquema());
    EXPECT_TRUE(esperaLinhas({kSemGatilho, kLigados})) << "noticed while monitoring";
    EXPECT_TRUE(vendaDesperta());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, SemGatilhoTest,
    ::testing::Values(CasoSemGatilho{"Dropped", u"DROP TRIGGER TR_TB_CUPOM_AVISO"_s},
                      CasoSemGatilho{"Inactive", u"ALTER TRIGGER TR_TB_CUPOM_AVISO INACTIVE"_s}),
    [](const ::testing::TestParamInfo<CasoSemGatilho>& aInfo) { return aInfo.param.nome; });

TEST_F(DespertadorDaFilaTest, WhenTheServerDropsItsAttachmentItSaysOffWithTheReasonThenOnAgain)
{
    ciclo.inicia();
    ASSERT_TRUE(esperaLinhas({kLigados}));
    cortaAnexos();
    ASSERT_TRUE(esperaAte([&] { return log.linhas().size() == 3; }))
        << log.linhas().join(u'\n').toStdString();
    const QStringList linhas = log.linhas();
    EXPECT_EQ(linhas.first(), kLigados);
    EXPECT_TRUE(kDesligados.match(linhas.at(1)).hasMatch()) << linhas.at(1).toStdString();
    EXPECT_EQ(linhas.last(), kLigados);
    EXPECT_TRUE(vendaDesperta());
}

TEST_F(DespertadorDaFilaTest, ADatabaseOutOfReachIsSaidOnceWithTheReasonHoweverOftenItIsTried)
{
    const QString sumiu = trabalho.arquivo(u"SUMIU.FDB"_s);
    THelperIni::doGravaString(ChavesIni::kSecaoConexao, ChavesIni::kDatabase, sumiu);
    ciclo.inicia();
    ASSERT_TRUE(esperaAte([&] { return !log.linhas().isEmpty(); }));
    const QRegularExpressionMatch desligados = kDesligados.match(log.linhas().first());
    ASSERT_TRUE(desligados.hasMatch()) << log.linhas().first().toStdString();
    EXPECT_TRUE(desligados.captured(1).contains(u"SUMIU.FDB"_s))
        << desligados.captured(1).toStdString();
    // Tried again every two seconds meanwhile.
    serveEventos(4500);
    EXPECT_EQ(log.linhas().size(), 1) << log.linhas().join(u'\n').toStdString();

    const int antes = passes;
    THelperIni::doGravaString(ChavesIni::kSecaoConexao, ChavesIni::kDatabase, banco.caminho());
    ASSERT_TRUE(esperaAte([&] { return log.linhas().size() == 2; }));
    EXPECT_EQ(log.linhas().last(), kLigados);
    EXPECT_TRUE(esperaAte([&] { return passes > antes; })) << "what came meanwhile is looked at";
    EXPECT_TRUE(vendaDesperta());
}

TEST_F(DespertadorDaFilaTest, ALogThatCannotTakeTheLineEndsNothingAndTheLostLineIsCounted)
{
    saidaFechada = true;
    log.aoEscrever([this](const QString&) {
        if (saidaFechada)
            throw EVorantis(u"Falha ao escrever o log: Broken pipe"_s);
    });
    ciclo.inicia();
    ASSERT_TRUE(esperaAte([&] { return despertador.registrado(); }));
    EXPECT_TRUE(vendaDesperta()) << "the wake-up goes on without its line";

    saidaFechada = false;
    cortaAnexos();
    ASSERT_TRUE(esperaAte([&] { return log.linhas().size() == 4; }))
        << log.linhas().join(u'\n').toStdString();
    const QStringList linhas = log.linhas();
    EXPECT_EQ(linhas.at(0), kLigados) << "written, then refused";
    EXPECT_TRUE(QRegularExpression(u"^[1-9]\\d* linha\\(s\\) do log não puderam ser escritas antes "
                                   "desta$"_s)
                    .match(linhas.at(1))
                    .hasMatch())
        << linhas.at(1).toStdString();
    EXPECT_TRUE(kDesligados.match(linhas.at(2)).hasMatch()) << linhas.at(2).toStdString();
    EXPECT_EQ(linhas.at(3), kLigados);
}

} // namespace
