/*
 * Tests TCicloMonitor's timing rules with steps that can be held at gates the test opens. A pass
 * starts from a tick (tmrTimer, called directly) or a wake-up (desperta). The timer is unarmed
 * while a pass runs and is armed again one interval after the pass ends. The tests also cover
 * stopping and restarting during a pass, test runs that exclude passes, how the interval setting
 * becomes milliseconds, failures thrown by steps, and waiting for the end or for destruction while
 * a pass hands work to the waiting thread.
 */
#include "monitor/CicloMonitor.h"

#include "common/Erro.h"
#include "monitor/Entrega.h"
#include "support/Espera.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace
{

// A cycle whose sales step stops at a gate the test opens, and whose cancellation step counts.
class CicloMonitorTest : public ::testing::Test
{
protected:
    // The sales step counts and then blocks on travaVendas, so the pass stays in progress until
    // the test opens the gate.
    CicloMonitorTest()
    {
        ciclo.defineEtapas(
            [this] {
                ++vendas;
                travaVendas.chegaEAguarda();
            },
            [this] { ++cancelamentos; });
        ciclo.defineTeste([this] { travaTeste.chegaEAguarda(); });
        // Three seconds, which the timer reports as 3000 ms.
        ciclo.defineIntervalo(3);
    }

    // Starts a pass the way the timer would and waits until the sales step is running.
    void iniciaPasse()
    {
        // Counting from the arrivals so far lets this helper start a second or third pass in the
        // same test.
        const int antes = travaVendas.chegadas();
        ASSERT_TRUE(ciclo.timerArmado());
        // Calls the tick slot at once instead of waiting three seconds.
        ciclo.tmrTimer();
        ASSERT_TRUE(ciclo.passeEmAndamento());
        // Waiting for the arrival ensures the worker is inside the sales step, so vendas has
        // already been incremented.
        ASSERT_TRUE(travaVendas.aguardaChegadas(antes + 1));
    }

    // Starts a pass the way a wake-up would and waits until the sales step is running.
    void iniciaPasseDespertado()
    {
        const int antes = travaVendas.chegadas();
        ciclo.desperta();
        ASSERT_TRUE(ciclo.passeEmAndamento());
        ASSERT_TRUE(travaVendas.aguardaChegadas(antes + 1));
    }

    void terminaPasse()
    {
        travaVendas.abre();
        // Opening the gate lets sales return and cancellation run; the pass ends on its own
        // thread, hence the wait.
        ASSERT_TRUE(esperaAte([this] { return !ciclo.passeEmAndamento(); }));
    }

    Trava travaVendas;
    Trava travaTeste;
    std::atomic<int> vendas = 0;
    std::atomic<int> cancelamentos = 0;
    // ciclo is declared last, so it is destroyed first, while the gates and counters its steps use
    // still exist.
    TCicloMonitor ciclo;
};

TEST_F(CicloMonitorTest, StartsStoppedAndAStartArmsTheTimerWithoutRunningAPass)
{
    EXPECT_FALSE(ciclo.monitorando());
    EXPECT_FALSE(ciclo.timerArmado());
    QSignalSpy mudancas(&ciclo, &TCicloMonitor::monitorandoMudou);

    // From stopped, alterna starts monitoring.
    ciclo.alterna();

    EXPECT_TRUE(ciclo.monitorando());
    EXPECT_TRUE(ciclo.timerArmado());
    EXPECT_EQ(ciclo.timer().interval(), 3000);
    EXPECT_FALSE(ciclo.passeEmAndamento());
    EXPECT_EQ(vendas, 0);
    ASSERT_EQ(mudancas.size(), 1);
    EXPECT_TRUE(mudancas.at(0).at(0).toBool());

    ciclo.alterna();
    EXPECT_FALSE(ciclo.monitorando());
    EXPECT_FALSE(ciclo.timerArmado());
    EXPECT_FALSE(ciclo.monitorOcupado());
}

TEST_F(CicloMonitorTest, APassRunsBothStepsAndArmsTheTimerAgainWhenItEnds)
{
    ciclo.inicia();
    iniciaPasse();
    EXPECT_FALSE(ciclo.timerArmado()) << "no tick may come while a pass runs";
    EXPECT_TRUE(ciclo.monitorOcupado());

    terminaPasse();

    EXPECT_EQ(vendas, 1);
    EXPECT_EQ(cancelamentos, 1);
    EXPECT_TRUE(ciclo.monitorando());
    EXPECT_TRUE(ciclo.timerArmado());
}

TEST_F(CicloMonitorTest, StopDuringAPassLetsItFinishAndStartsNoOther)
{
    ciclo.inicia();
    iniciaPasse();

    // Stopping during a pass does not interrupt the running step.
    ciclo.para();
    EXPECT_FALSE(ciclo.monitorando());
    EXPECT_TRUE(ciclo.passeEmAndamento()) << "the pass is not interrupted";
    EXPECT_TRUE(ciclo.monitorOcupado()) << "Stopping still refuses the menus";

    terminaPasse();

    EXPECT_EQ(cancelamentos, 1) << "the pass ran to its end";
    EXPECT_FALSE(ciclo.timerArmado());
    EXPECT_FALSE(ciclo.monitorOcupado());
}

TEST_F(CicloMonitorTest, StopThenStartDuringAPassArmsTheTimerOnlyWhenThePassEnds)
{
    ciclo.inicia();
    iniciaPasse();

    ciclo.para();
    // Restarting while the pass is still held leaves the timer unarmed until the pass ends.
    ciclo.inicia();
    EXPECT_TRUE(ciclo.monitorando());
    EXPECT_FALSE(ciclo.timerArmado()) << "armed only when the pass ends";

    terminaPasse();
    EXPECT_TRUE(ciclo.timerArmado());

    // The gate stays open once opened, so this second pass runs through without being released,
    // giving vendas 2.
    ciclo.tmrTimer();
    EXPECT_TRUE(esperaAte([this] { return !ciclo.passeEmAndamento(); }));
    EXPECT_EQ(vendas, 2) << "exactly one further pass";
}

TEST_F(CicloMonitorTest, ATickThatArrivesDuringAPassStartsNoSecondPass)
{
    ciclo.inicia();
    iniciaPasse();

    // A tick during a pass is ignored; serving events first lets anything it queued run before the
    // single arrival is checked.
    ciclo.tmrTimer();
    serveEventos(50);
    EXPECT_EQ(travaVendas.chegadas(), 1);

    terminaPasse();
    EXPECT_EQ(vendas, 1);
}

TEST_F(CicloMonitorTest, APassLongerThanTheIntervalDelaysTheNextUntilOneIntervalAfterItsEnd)
{
    // With a one-second interval the first pass comes from the real timer, not from tmrTimer.
    ciclo.defineIntervalo(1);
    ciclo.inicia();
    QSignalSpy iniciados(&ciclo, &TCicloMonitor::passeIniciado);
    ASSERT_TRUE(travaVendas.aguardaChegadas(1));

    // Two intervals go by while the first pass is held.
    serveEventos(2200);
    EXPECT_EQ(iniciados.size(), 1);
    EXPECT_EQ(travaVendas.chegadas(), 1);

    travaVendas.abre();
    ASSERT_TRUE(esperaAte([this] { return !ciclo.passeEmAndamento(); }));
    EXPECT_TRUE(ciclo.timerArmado());
    // The next pass comes about one interval after the end of the held pass.
    EXPECT_TRUE(esperaAte([&] { return iniciados.size() == 2; })) << "the cycle goes on";
}

TEST_F(CicloMonitorTest, ATickDuringATestRunStartsNoPassAndTriesAgainOneIntervalLater)
{
    ASSERT_TRUE(ciclo.iniciaTeste());
    ASSERT_TRUE(travaTeste.aguardaChegadas(1));
    ciclo.inicia();

    // Unlike a tick during a pass, a tick during a test run arms the timer again at once.
    ciclo.tmrTimer();
    EXPECT_FALSE(ciclo.passeEmAndamento());
    EXPECT_TRUE(ciclo.timerArmado()) << "armed again for the next interval";
    EXPECT_EQ(vendas, 0);

    travaTeste.abre();
    ASSERT_TRUE(esperaAte([this] { return !ciclo.testeEmAndamento(); }));
    ciclo.tmrTimer();
    EXPECT_TRUE(ciclo.passeEmAndamento());
    travaVendas.abre();
    EXPECT_TRUE(esperaAte([this] { return !ciclo.passeEmAndamento(); }));
    EXPECT_EQ(vendas, 1);
}

TEST_F(CicloMonitorTest, ASecondTestRunIsRefusedWhileOneIsInProgress)
{
    ASSERT_TRUE(ciclo.iniciaTeste());
    EXPECT_TRUE(ciclo.testeEmAndamento());
    EXPECT_FALSE(ciclo.iniciaTeste());
    travaTeste.abre();
    ASSERT_TRUE(esperaAte([this] { return !ciclo.testeEmAndamento(); }));
    EXPECT_EQ(travaTeste.chegadas(), 1);
    EXPECT_TRUE(ciclo.iniciaTeste()) << "a new run is accepted once the first has ended";
    // The gate is already open, so the second run passes straight through and aguardaFim returns
    // after it.
    ciclo.aguardaFim();
    EXPECT_EQ(travaTeste.chegadas(), 2);
}

TEST_F(CicloMonitorTest, AWakeUpWhileWaitingStartsAPassAtOnceAndTheTimerComesBackAfterIt)
{
    // With 60 seconds, any pass within the test can only come from the wake-up.
    ciclo.defineIntervalo(60);
    ciclo.inicia();
    QSignalSpy iniciados(&ciclo, &TCicloMonitor::passeIniciado);

    ciclo.desperta();

    EXPECT_EQ(iniciados.size(), 1) << "no waiting for the 60-second tick";
    EXPECT_FALSE(ciclo.timerArmado());
    ASSERT_TRUE(travaVendas.aguardaChegadas(1));
    terminaPasse();
    EXPECT_TRUE(ciclo.timerArmado()) << "the fallback tick is armed as before";
    // More than 50000 ms left shows the full 60 seconds were restarted after the pass.
    EXPECT_GT(ciclo.timer().remainingTime(), 50000);
    EXPECT_EQ(vendas, 1);
}

TEST_F(CicloMonitorTest, ABurstOfWakeUpsDuringAPassMakesExactlyOneFurtherPassRightAfterIt)
{
    ciclo.defineIntervalo(60);
    ciclo.inicia();
    iniciaPasseDespertado();
    // 5000 wake-ups during one pass collapse into a single pending flag.
    for (int i = 0; i < 5000; ++i)
        ciclo.desperta();
    EXPECT_TRUE(ciclo.despertarPendente());
    QSignalSpy iniciados(&ciclo, &TCicloMonitor::passeIniciado);

    travaVendas.abre();
    ASSERT_TRUE(esperaAte([&] { return iniciados.size() == 1; }))
        << "the pending wake-up starts the next pass without waiting for the tick";
    ASSERT_TRUE(esperaAte([this] { return !ciclo.passeEmAndamento(); }));
    // The extra 200 ms would reveal a third pass if the pending flag had been kept.
    serveEventos(200);

    EXPECT_EQ(vendas, 2);
    EXPECT_EQ(iniciados.size(), 1);
    EXPECT_FALSE(ciclo.despertarPendente());
    EXPECT_TRUE(ciclo.timerArmado());
}

// Wake-ups that must start nothing now: the monitor is stopped, its interval is 0, or it was
// stopped after the wake-up came during a pass.
TEST_F(CicloMonitorTest, AWakeUpStartsNoPassWhileTheMonitorIsStoppedOrIdleByItsInterval)
{
    {
        SCOPED_TRACE("stopped");
        ciclo.desperta();
        serveEventos(50);
        EXPECT_EQ(travaVendas.chegadas(), 0);
    }
    {
        SCOPED_TRACE("interval 0");
        // With interval 0, inicia arms nothing and a wake-up starts no pass either.
        ciclo.defineIntervalo(0);
        ciclo.inicia();
        ciclo.desperta();
        serveEventos(50);
        EXPECT_EQ(travaVendas.chegadas(), 0);
        ciclo.para();
    }
    {
        SCOPED_TRACE("stopped during the pass that the wake-up waited for");
        ciclo.defineIntervalo(60);
        ciclo.inicia();
        iniciaPasseDespertado();
        ciclo.desperta();
        // The wake-up is pending when para comes, so it must not start a pass once this one ends.
        ciclo.para();
        terminaPasse();
        serveEventos(200);
        EXPECT_EQ(vendas, 1);
        EXPECT_FALSE(ciclo.timerArmado());
    }
}

TEST_F(CicloMonitorTest, AWakeUpDuringATestRunStartsThePassWhenTheRunEnds)
{
    ASSERT_TRUE(ciclo.iniciaTeste());
    ASSERT_TRUE(travaTeste.aguardaChegadas(1));
    ciclo.defineIntervalo(60);
    ciclo.inicia();

    // The wake-up is held while the test run lasts and starts the pass as soon as the run ends.
    ciclo.desperta();
    serveEventos(50);
    EXPECT_FALSE(ciclo.passeEmAndamento());

    travaTeste.abre();
    ASSERT_TRUE(travaVendas.aguardaChegadas(1)) << "the pass follows the test run at once";
    terminaPasse();
    EXPECT_EQ(vendas, 1);
}

// A setting in seconds and the timer interval it must become.
struct CasoDeIntervalo {
    qint32 segundos;
    int milissegundos;
};

class IntervaloTest : public ::testing::TestWithParam<CasoDeIntervalo>
{
};

TEST_P(IntervaloTest, TheSettingBecomesTheTimerIntervalAndZeroNeverArmsIt)
{
    TCicloMonitor ciclo;
    std::atomic<int> passes = 0;
    ciclo.defineEtapas([&] { ++passes; }, {});
    ciclo.defineIntervalo(GetParam().segundos);
    EXPECT_EQ(ciclo.intervaloMs(), GetParam().milissegundos);

    ciclo.inicia();
    EXPECT_TRUE(ciclo.monitorando());
    EXPECT_EQ(ciclo.timerArmado(), GetParam().milissegundos > 0);
    if (GetParam().milissegundos == 0) {
        serveEventos(100);
        EXPECT_EQ(passes, 0);
    }
}

// Zero and negative settings become 0. The largest setting becomes 2147483 s × 1000 = 2147483000
// ms, the largest whole-second count that still fits in an int, since 2147484000 would exceed
// 2147483647.
INSTANTIATE_TEST_SUITE_P(Valores, IntervaloTest,
                         ::testing::Values(CasoDeIntervalo{3, 3000}, CasoDeIntervalo{1, 1000},
                                           CasoDeIntervalo{100, 100000}, CasoDeIntervalo{0, 0},
                                           CasoDeIntervalo{-1, 0}, CasoDeIntervalo{-3600, 0},
                                           CasoDeIntervalo{2147483647, 2147483000}));

TEST(CicloMonitor, WithIntervalZeroAPassThatEndsDoesNotArmTheTimer)
{
    TCicloMonitor ciclo;
    ciclo.defineEtapas([] {}, [] {});
    ciclo.inicia();
    // The interval drops to 0 after the start, so the pass's end must not arm the timer even
    // though monitoring is still on.
    ciclo.defineIntervalo(0);
    ciclo.tmrTimer();
    ASSERT_TRUE(esperaAte([&] { return !ciclo.passeEmAndamento(); }));
    EXPECT_TRUE(ciclo.monitorando());
    EXPECT_FALSE(ciclo.timerArmado());
}

// A case name, the sales step that throws, and the message expected at the drop handler.
struct CasoDeFalha {
    const char* nome;
    std::function<void()> lanca;
    QString mensagem;
};

class FalhaNaVendaTest : public ::testing::TestWithParam<CasoDeFalha>
{
};

TEST_P(FalhaNaVendaTest, WhatEscapesTheSalesStepIsDroppedAndTheCancellationStepStillRuns)
{
    TCicloMonitor ciclo;
    std::atomic<int> cancelamentos = 0;
    QStringList descartadas;
    ciclo.defineEtapas(GetParam().lanca, [&] { ++cancelamentos; });
    ciclo.defineAoDescartar([&](const QString& aMensagem) { descartadas.append(aMensagem); });
    ciclo.inicia();
    ciclo.tmrTimer();
    ASSERT_TRUE(esperaAte([&] { return !ciclo.passeEmAndamento(); }));

    EXPECT_EQ(cancelamentos, 1);
    EXPECT_EQ(descartadas, QStringList{GetParam().mensagem});
    EXPECT_TRUE(ciclo.timerArmado()) << "the cycle goes on";
}

// An EVorantis message passes as it is, CR and LF included; a standard exception gives its what();
// any other type gives "Falha desconhecida".
INSTANTIATE_TEST_SUITE_P(
    Tipos, FalhaNaVendaTest,
    ::testing::Values(
        CasoDeFalha{"proprio", [] { throw EVorantis(QStringLiteral("[X]: \r\nfalhou")); },
                    QStringLiteral("[X]: \r\nfalhou")},
        CasoDeFalha{"padrao", [] { throw std::runtime_error("quebrou"); },
                    QStringLiteral("quebrou")},
        CasoDeFalha{"estranho", [] { throw 42; }, QStringLiteral("Falha desconhecida")}),
    [](const auto& aInfo) { return std::string(aInfo.param.nome); });

TEST(CicloMonitor, AFailingCancellationStepDoesNotStopTheCycle)
{
    TCicloMonitor ciclo;
    std::atomic<int> vendas = 0;
    ciclo.defineEtapas([&] { ++vendas; }, [] { throw EVorantis(QStringLiteral("sem banco")); });
    ciclo.inicia();
    // Two passes in a row both run their sales step, so a thrown cancellation step ends neither
    // the pass nor the cycle.
    for (int passe = 1; passe <= 2; ++passe) {
        ASSERT_TRUE(ciclo.timerArmado());
        ciclo.tmrTimer();
        ASSERT_TRUE(esperaAte([&] { return !ciclo.passeEmAndamento(); }));
        EXPECT_EQ(vendas, passe);
    }
}

TEST(CicloMonitor, WaitingForTheEndServesTheHandOversOfThePass)
{
    TCicloMonitor ciclo;
    QObject dono;
    QStringList linhas;
    QList<QThread*> threads;
    // Each hand-over targets dono's thread, the thread that will call aguardaFim. The pass waits
    // on that thread, so aguardaFim must serve the hand-overs while it waits.
    ciclo.defineEtapas(
        [&] {
            for (int i = 0; i < 5; ++i)
                executaNaThreadDe(&dono, [&, i] {
                    linhas.append(QString::number(i));
                    threads.append(QThread::currentThread());
                });
        },
        {});
    ciclo.inicia();
    ciclo.tmrTimer();

    ciclo.aguardaFim();

    EXPECT_FALSE(ciclo.passeEmAndamento());
    EXPECT_EQ(linhas, (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                   QStringLiteral("3"), QStringLiteral("4")}));
    for (QThread* thread : threads)
        EXPECT_EQ(thread, QThread::currentThread());
}

// The program's exit waits here after its event loop has ended on the operator's close.
TEST(CicloMonitor, WaitingAfterTheEventLoopEndedStillServesTheHandOvers)
{
    // The application's event loop is run and ended first, as at the program's exit.
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    ASSERT_EQ(QCoreApplication::exec(), 0);

    TCicloMonitor ciclo;
    QObject dono;
    int linhas = 0;
    ciclo.defineEtapas(
        [&] {
            for (int i = 0; i < 3; ++i)
                executaNaThreadDe(&dono, [&] { ++linhas; });
        },
        [&] { executaNaThreadDe(&dono, [&] { ++linhas; }); });
    ciclo.inicia();
    ciclo.tmrTimer();
    ciclo.aguardaFim();

    EXPECT_FALSE(ciclo.passeEmAndamento());
    // 4 = three hand-overs from sales plus one from cancellation.
    EXPECT_EQ(linhas, 4);
}

TEST(CicloMonitor, DestroyingTheCycleWaitsForThePassInProgress)
{
    Trava trava;
    std::atomic<bool> terminou = false;
    std::thread abridor;
    {
        TCicloMonitor ciclo;
        ciclo.defineEtapas(
            [&] {
                trava.chegaEAguarda();
                // After the gate opens, the pass hands work to ciclo's own thread, which by then
                // is inside the destructor; the destructor must serve it while it waits.
                executaNaThreadDe(&ciclo, [] {});
            },
            [&] { terminou = true; });
        ciclo.inicia();
        ciclo.tmrTimer();
        ASSERT_TRUE(trava.aguardaChegadas(1));
        // The gate is opened from another thread 100 ms later, because the main thread is about to
        // block in the destructor.
        abridor = std::thread([&] {
            QThread::msleep(100);
            trava.abre();
        });
    }
    abridor.join();
    // terminou shows cancellation ran before the destructor returned.
    EXPECT_TRUE(terminou);
}

} // namespace
