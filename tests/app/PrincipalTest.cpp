/*
 * Drives the main window TfrmPrincipal through its layout, the start/stop button, the menu guards,
 * the background device test, log writes from other threads, and the ways of closing. The fixture
 * builds the window with injected steps. The sales step clears the log, writes one line and waits
 * at travaPasse, and the device test empties the log and waits at travaTeste. Each test can
 * therefore inspect the window mid-pass before releasing it. Log content is compared through
 * linhas, which removes the queue's wake-up lines. The destructor opens both gates so no worker
 * stays blocked.
 */
#include "gui/Principal.h"

#include "gui/configuracoes/Configuracoes.h"
#include "gui/widgets/Janelas.h"
#include "gui/widgets/Mensagens.h"
#include "monitor/Versao.h"
#include "monitor/passes/Interrupcao.h"
#include "support/Ambiente.h"
#include "support/AvisosDaFila.h"
#include "support/Espera.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

namespace
{

// Texts recorded by the Mensagens test double; comparing them with respostas.textos() tells which
// refusal or question was shown.
const QString kParar = QStringLiteral("É necessário parar o Monitoramento !");
const QString kAguardarTeste =
    QStringLiteral("É necessário aguardar o fim do Teste dos Aparelhos !");
const QString kEncerrar = QStringLiteral("Deseja mesmo encerrar o Vorantis ?");

// The passes' lines in the window's log. The queue's wake-up writes there too, at a moment its
// database's answer decides, and a pass that empties the log may or may not have taken its line.
QStringList linhas(const QPlainTextEdit* aLog)
{
    // An empty document would still split into one empty string, so this returns no lines instead
    // of a list holding one blank.
    if (aLog->document()->isEmpty())
        return {};
    return AvisosDaFila::separa(aLog->toPlainText().split(QLatin1Char('\n'))).outras;
}

// A main window whose passes and test run stop at gates the test opens.
class PrincipalTest : public ::testing::Test
{
protected:
    PrincipalTest()
    {
        TEtapasDoMonitor etapas;
        etapas.doProcessaVendas = [this](ILogMonitor& aLog) {
            aLog.doLimpaEAdicionaLog(QStringLiteral("Carregando Aparelhos SAT ..."));
            // Holds the pass between its first and second lines, so a test sees the pass in
            // progress with exactly one line in the log.
            travaPasse.chegaEAguarda();
            aLog.doAdicionaLog(QStringLiteral("Finalizando monitoramento de Vendas ..."));
        };
        etapas.doProcessaCancelamentos = [](ILogMonitor& aLog) {
            aLog.doAdicionaLog(QStringLiteral("Não existem Cupons para Cancelar ..."));
        };
        etapas.doTestarAparelhos = [this](ILogMonitor& aLog) {
            aLog.doLimpaLog();
            // Held after emptying, so while the test waits the log holds none of the passes'
            // lines.
            travaTeste.chegaEAguarda();
            aLog.doAdicionaLog(QStringLiteral("Aparelho [Série: 900004019] livre .."));
        };
        // Built in the body, after every member declared before it exists, because the lambdas
        // reach travaPasse and travaTeste through this.
        janela = std::make_unique<TfrmPrincipal>(etapas);
    }

    ~PrincipalTest() override
    {
        // The body runs before members are destroyed, so a pass or test still waiting is released
        // before janela, declared last and destroyed first, goes away.
        travaPasse.abre();
        travaTeste.abre();
    }

    void mostra()
    {
        janela->show();
        // An ASSERT inside a void helper only returns from the helper; the calling test carries on
        // after a failure here.
        ASSERT_TRUE(esperaAte([this] { return janela->isVisible(); }));
    }

    // Monitor started, one pass started by the timer and held at the gate.
    void passeEmAndamento()
    {
        janela->btnMonitorarClick();
        // Stopping the timer right after starting keeps it from launching passes of its own.
        // tmrTimer is then called by hand so exactly one pass starts, and the helper waits for it
        // to reach the gate.
        janela->tmr->stop();
        janela->ciclo().tmrTimer();
        ASSERT_TRUE(travaPasse.aguardaChegadas(1));
    }

    // Members are built in declaration order, so the working directory and the recorded answers
    // are ready before janela's constructor runs and outlive its destruction.
    DiretorioDeTrabalho trabalho;
    Mensagens::RespostasDeTeste respostas;
    Trava travaPasse;
    Trava travaTeste;
    std::unique_ptr<TfrmPrincipal> janela;
};

TEST_F(PrincipalTest, IsBuiltAsTheProgramNamesIt)
{
    mostra();
    EXPECT_TRUE(janela->windowTitle().startsWith(QStringLiteral("VORANTIS - [")));
    // 553 is the log's 490 plus the 57-pixel button plus 6 pixels of margins, as the geometry
    // checks below show.
    EXPECT_EQ(janela->centralWidget()->size(), QSize(440, 553));
    EXPECT_EQ(janela->minimumSize(), janela->maximumSize()) << "not sizeable";
    EXPECT_FALSE(janela->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(janela->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(janela->font().family(), QStringLiteral("Segoe UI"));
    EXPECT_EQ(janela->font().pixelSize(), 12);

    EXPECT_EQ(janela->btnMonitorar->text(), QStringLiteral("INICIAR MONITOR"));
    EXPECT_EQ(janela->btnMonitorar->height(), 57);
    EXPECT_EQ(janela->btnMonitorar->width(), 440);
    EXPECT_EQ(janela->btnMonitorar->cursor().shape(), Qt::PointingHandCursor);

    EXPECT_TRUE(janela->mmoLog->isReadOnly());
    EXPECT_EQ(janela->mmoLog->font().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(janela->mmoLog->font().pixelSize(), 12);
    // A 3-pixel border on each side: width 440 - 6 = 434, height 553 - 57 - 6 = 490, leaving the
    // button below.
    EXPECT_EQ(janela->mmoLog->geometry(), QRect(3, 3, 434, 553 - 57 - 6));
    EXPECT_EQ(janela->mmoLog->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(janela->mmoLog->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(janela->mmoLog->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(janela->mmoLog->palette().color(QPalette::Base), QColor(255, 251, 240));

    EXPECT_EQ(janela->c1->title(), QStringLiteral("Opções"));
    // QList equality checks entries in order, so this also fixes the menu order.
    EXPECT_EQ(janela->c1->actions(), (QList<QAction*>{janela->C3, janela->C2, janela->T1}));
    EXPECT_EQ(janela->C3->text(), QStringLiteral("Configurações"));
    EXPECT_EQ(janela->C2->text(), QStringLiteral("Cadastro de SAT"));
    EXPECT_EQ(janela->T1->text(), QStringLiteral("Testar Aparelhos"));
    EXPECT_EQ(janela->F1->text(), QStringLiteral("Fechar"));
    // F1 is a menu bar entry with no submenu, so triggering it acts directly.
    EXPECT_EQ(janela->F1->menu(), nullptr);
    EXPECT_EQ(janela->mm1->actions(), (QList<QAction*>{janela->c1->menuAction(), janela->F1}));
    EXPECT_EQ(janela->pm1->actions(), QList<QAction*>{janela->L1});
    EXPECT_EQ(janela->L1->text(), QStringLiteral("Limpar Log"));

    EXPECT_FALSE(janela->tmr->isActive());
    EXPECT_EQ(janela->tmr->interval(), 3000);
}

TEST_F(PrincipalTest, OnShowTheCaptionCarriesTheVersionAndTheDefaultsLeaveTheMonitorStopped)
{
    // Before showing, the title has no version; showing adds it.
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("VORANTIS"));
    mostra();
    EXPECT_EQ(janela->windowTitle(),
              QStringLiteral("VORANTIS - [") + versaoDestaCompilacao() + QStringLiteral("]"));
    EXPECT_EQ(janela->btnMonitorar->text(), QStringLiteral("INICIAR MONITOR"));
    EXPECT_FALSE(janela->monitorando());
    EXPECT_EQ(janela->tmr->interval(), 3000);

    // Showing a second time must not append the version again.
    janela->hide();
    janela->show();
    EXPECT_EQ(janela->windowTitle().count(QStringLiteral(" - [")), 1) << "extended once";
}

TEST_F(PrincipalTest, OnShowTheSettingsCanStartTheMonitorWithTheirInterval)
{
    // The working directory's config: 7 seconds become a 7000 ms timer, and the monitor starts
    // when the window is shown.
    trabalho.escreveConfig("[CONFIGURACAO]\r\nINTERVALO_MONITORAMENTO=7\r\n"
                           "INICIAR_AUTOMATICAMENTE=1\r\n");
    mostra();
    EXPECT_TRUE(janela->monitorando());
    EXPECT_EQ(janela->btnMonitorar->text(), QStringLiteral("PARAR MONITOR"));
    EXPECT_TRUE(janela->tmr->isActive());
    EXPECT_EQ(janela->tmr->interval(), 7000);
    EXPECT_FALSE(janela->passeEmAndamento()) << "the first pass comes one interval later";
}

TEST_F(PrincipalTest, TheButtonCaptionFollowsTheMonitorFlagThroughAPass)
{
    // With no pass running, each click toggles the caption.
    janela->btnMonitorar->click();
    EXPECT_EQ(janela->btnMonitorar->text(), QStringLiteral("PARAR MONITOR"));
    janela->btnMonitorar->click();
    EXPECT_EQ(janela->btnMonitorar->text(), QStringLiteral("INICIAR MONITOR"));

    passeEmAndamento();
    // Stopping while a pass is held changes the caption at once, without waiting for the pass.
    janela->btnMonitorar->click();
    EXPECT_EQ(janela->btnMonitorar->text(), QStringLiteral("INICIAR MONITOR")) << "at once";
    travaPasse.abre();
    ASSERT_TRUE(esperaAte([this] { return !janela->passeEmAndamento(); }));
    EXPECT_EQ(linhas(janela->mmoLog),
              (QStringList{QStringLiteral("Carregando Aparelhos SAT ..."),
                           QStringLiteral("Finalizando monitoramento de Vendas ..."),
                           QStringLiteral("Não existem Cupons para Cancelar ...")}))
        << "the pass still writes its remaining lines";
    // The pass ending after a stop does not rearm the timer.
    EXPECT_FALSE(janela->tmr->isActive());
}

// Aguardando is the monitor running between passes; Finalizando is the monitor stopped while a
// pass is still running.
enum class Estado { Aguardando, Finalizando };

struct CasoDeGuarda {
    const char* nome;
    // A pointer to member lets one test body trigger C3, C2 or T1 on whichever window the fixture
    // built.
    QAction* TfrmPrincipal::*entrada;
    Estado estado;
};

class GuardaTest : public PrincipalTest, public ::testing::WithParamInterface<CasoDeGuarda>
{
};

TEST_P(GuardaTest, AMenuEntryIsRefusedWhileTheMonitorRunsOrAPassIsFinishing)
{
    janela->doAdicionaLog(QStringLiteral("linha anterior"));
    if (GetParam().estado == Estado::Aguardando) {
        janela->btnMonitorarClick();
    } else {
        // Stopping mid-pass clears the monitor flag while the held pass keeps running, which is
        // the Finalizando state.
        passeEmAndamento();
        janela->btnMonitorarClick();
        ASSERT_FALSE(janela->monitorando());
    }
    // Taken after setup, so the comparison catches any clearing done by the refused entry.
    const QStringList antes = linhas(janela->mmoLog);

    (janela.get()->*GetParam().entrada)->trigger();

    // Both states give the same single error message, and no device test starts.
    EXPECT_EQ(respostas.textos(), QStringList{kParar});
    ASSERT_EQ(respostas.mostradas().size(), 1);
    EXPECT_EQ(respostas.mostradas().at(0).tipo, Mensagens::Tipo::Erro);
    EXPECT_FALSE(janela->testeEmAndamento());
    EXPECT_EQ(travaTeste.chegadas(), 0);
    EXPECT_EQ(linhas(janela->mmoLog), antes) << "the log is not emptied";
}

INSTANTIATE_TEST_SUITE_P(
    Entradas, GuardaTest,
    ::testing::Values(
        CasoDeGuarda{"ConfiguracoesAguardando", &TfrmPrincipal::C3, Estado::Aguardando},
        CasoDeGuarda{"ConfiguracoesFinalizando", &TfrmPrincipal::C3, Estado::Finalizando},
        CasoDeGuarda{"CadastroAguardando", &TfrmPrincipal::C2, Estado::Aguardando},
        CasoDeGuarda{"CadastroFinalizando", &TfrmPrincipal::C2, Estado::Finalizando},
        CasoDeGuarda{"TesteAguardando", &TfrmPrincipal::T1, Estado::Aguardando},
        CasoDeGuarda{"TesteFinalizando", &TfrmPrincipal::T1, Estado::Finalizando}),
    [](const auto& aInfo) { return std::string(aInfo.param.nome); });

TEST_F(PrincipalTest, SettingsOpensItsDialogModallyAndDestroysItWhenItCloses)
{
    QPointer<QWidget> aberto;
    bool globalEnquantoAberto = false;
    // A zero-delay timer runs inside the dialog's own event loop, because trigger only returns
    // after the dialog closes. It records the dialog and rejects it so that trigger can return.
    QTimer::singleShot(0, [&] {
        aberto = QApplication::activeModalWidget();
        // frmConfiguracoes must point at the active modal dialog while it is open.
        globalEnquantoAberto = aberto && frmConfiguracoes == aberto.data();
        if (auto* dialogo = qobject_cast<QDialog*>(aberto.data()))
            dialogo->reject();
    });

    janela->C3->trigger();

    EXPECT_TRUE(globalEnquantoAberto);
    // After closing, both the global and the QPointer are null: the dialog was deleted, not just
    // hidden.
    EXPECT_EQ(frmConfiguracoes, nullptr);
    EXPECT_TRUE(aberto.isNull()) << "destroyed when it closes";
    EXPECT_TRUE(respostas.textos().isEmpty());
}

TEST_F(PrincipalTest, TestingTheDevicesRunsInTheBackgroundAndRefusesOverlaps)
{
    janela->doAdicionaLog(QStringLiteral("linha anterior"));
    // trigger returns while the step waits at travaTeste, so the device test runs off the GUI
    // thread.
    janela->T1->trigger();
    ASSERT_TRUE(travaTeste.aguardaChegadas(1));
    EXPECT_TRUE(janela->testeEmAndamento());
    // The step's clear removed the line written before the test.
    EXPECT_TRUE(linhas(janela->mmoLog).isEmpty());

    // A second test and the SAT register are both refused with kAguardarTeste while the first
    // runs; the step arrived only once.
    janela->T1->trigger();
    janela->C2->trigger();
    EXPECT_EQ(respostas.textos(), (QStringList{kAguardarTeste, kAguardarTeste}));
    EXPECT_EQ(travaTeste.chegadas(), 1);

    travaTeste.abre();
    ASSERT_TRUE(esperaAte([this] { return !janela->testeEmAndamento(); }));
    EXPECT_EQ(linhas(janela->mmoLog),
              QStringList{QStringLiteral("Aparelho [Série: 900004019] livre ..")});
}

TEST_F(PrincipalTest, TheLogOperationsFromABackgroundThreadShowEachLineBreakAsANewLine)
{
    // Log calls come from a non-GUI thread, so the test polls until the lines appear instead of
    // reading at once.
    std::thread escritor([this] {
        janela->doAdicionaLog(QStringLiteral("primeira"));
        janela->doAdicionaLog(
            QStringLiteral("[ERRO MONITOR VENDAS] [ERRO]: \r\n[OUTRO]: \r\nmensagem\r\nmais"));
        janela->doAdicionaLog(QStringLiteral("[ERRO MONITOR VENDAS] [ERRO]: \r\n"));
        janela->doAdicionaLog(QStringLiteral("a\nb\rc"));
    });
    // Seven lines: one for "primeira", two for the second call (its reason line and "mais"), one
    // for the third and three for "a\nb\rc", where a lone \r also breaks a line. A context with
    // nothing after it gets a filler reason instead of ending in ": ".
    ASSERT_TRUE(esperaAte([this] { return linhas(janela->mmoLog).size() == 7; }));
    escritor.join();
    // A failure's contexts stay on the line of its reason: no line ends in ": ".
    EXPECT_EQ(linhas(janela->mmoLog),
              (QStringList{QStringLiteral("primeira"),
                           QStringLiteral("[ERRO MONITOR VENDAS] [ERRO]: [OUTRO]: mensagem"),
                           QStringLiteral("mais"),
                           QStringLiteral("[ERRO MONITOR VENDAS] [ERRO]: motivo não informado"),
                           QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));

    // The atomic flag lets this thread wait for the writer without a data race.
    std::atomic<bool> fim = false;
    std::thread limpador([&] {
        // Everything written before is replaced by this one line, and the next call adds below it.
        janela->doLimpaEAdicionaLog(QStringLiteral("Carregando Aparelhos SAT ..."));
        janela->doAdicionaLog(QStringLiteral("Carregando Fila de Cupons de Venda ..."));
        fim = true;
    });
    ASSERT_TRUE(esperaAte([&] { return fim.load(); }));
    limpador.join();
    EXPECT_EQ(linhas(janela->mmoLog),
              (QStringList{QStringLiteral("Carregando Aparelhos SAT ..."),
                           QStringLiteral("Carregando Fila de Cupons de Venda ...")}));

    fim = false;
    std::thread esvaziador([&] {
        janela->doLimpaLog();
        fim = true;
    });
    ASSERT_TRUE(esperaAte([&] { return fim.load(); }));
    esvaziador.join();
    EXPECT_TRUE(linhas(janela->mmoLog).isEmpty());
}

TEST_F(PrincipalTest, ClearingTheLogDuringAPassLeavesOnlyTheLaterLines)
{
    passeEmAndamento();
    // While the pass waits at the gate, only its first line is in the log.
    ASSERT_EQ(linhas(janela->mmoLog), QStringList{QStringLiteral("Carregando Aparelhos SAT ...")});

    // The popup menu entry clears the log while the pass is held.
    janela->L1->trigger();
    EXPECT_TRUE(linhas(janela->mmoLog).isEmpty());

    travaPasse.abre();
    ASSERT_TRUE(esperaAte([this] { return !janela->passeEmAndamento(); }));
    // Lines written after the clear still appear; the cleared line does not come back.
    EXPECT_EQ(linhas(janela->mmoLog),
              (QStringList{QStringLiteral("Finalizando monitoramento de Vendas ..."),
                           QStringLiteral("Não existem Cupons para Cancelar ...")}));
}

struct CasoDeFechamento {
    const char* nome;
    // pelaJanela true closes through close(), false through the F1 menu entry; sim is the answer
    // queued for the question.
    bool pelaJanela;
    bool sim;
};

class FechamentoTest : public PrincipalTest, public ::testing::WithParamInterface<CasoDeFechamento>
{
protected:
    void fecha()
    {
        if (GetParam().pelaJanela)
            janela->close();
        else
            janela->F1->trigger();
    }
};

TEST_P(FechamentoTest, BothRoadsAskOnceAndOnlyYesEndsTheProgram)
{
    mostra();
    // Queues the answer the single question will get.
    GetParam().sim ? respostas.respondeSim() : respostas.respondeNao();

    fecha();

    EXPECT_EQ(respostas.textos(), QStringList{kEncerrar});
    ASSERT_EQ(respostas.mostradas().size(), 1);
    EXPECT_EQ(respostas.mostradas().at(0).tipo, Mensagens::Tipo::Pergunta);
    EXPECT_EQ(janela->encerrando(), GetParam().sim);
    // Only the window road hides the window on Yes. F1 with Yes sets encerrando but leaves the
    // window visible, and No keeps it visible either way.
    if (GetParam().pelaJanela)
        EXPECT_EQ(janela->isVisible(), !GetParam().sim);
    else
        EXPECT_TRUE(janela->isVisible());

    if (GetParam().sim) {
        // Once encerrando, a later close goes through without asking again.
        respostas.limpa();
        janela->close();
        EXPECT_TRUE(respostas.textos().isEmpty()) << "terminating does not ask again";
        EXPECT_FALSE(janela->isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(Caminhos, FechamentoTest,
                         ::testing::Values(CasoDeFechamento{"FecharSim", false, true},
                                           CasoDeFechamento{"FecharNao", false, false},
                                           CasoDeFechamento{"JanelaSim", true, true},
                                           CasoDeFechamento{"JanelaNao", true, false}),
                         [](const auto& aInfo) { return std::string(aInfo.param.nome); });

TEST_F(PrincipalTest, ClosingDuringAPassWaitsForItWhileShowingThatItIsFinishing)
{
    mostra();
    passeEmAndamento();
    respostas.respondeSim();

    // With a pass held, a Yes keeps the window visible. The button shows that the pass is
    // finishing and is disabled, and monitoring is off.
    janela->close();

    EXPECT_TRUE(janela->isVisible()) << "the window stays while the pass ends";
    EXPECT_EQ(janela->btnMonitorar->text(), QStringLiteral("FINALIZANDO ..."));
    EXPECT_FALSE(janela->btnMonitorar->isEnabled());
    EXPECT_FALSE(janela->monitorando());

    // A second close while finishing asks nothing more.
    janela->close();
    EXPECT_EQ(respostas.textos(), QStringList{kEncerrar}) << "asked once";

    // The gate opens from inside the event loop. If the program has not ended within 10 seconds,
    // exit(2) makes the check fail instead of hanging.
    QTimer::singleShot(0, [this] { travaPasse.abre(); });
    QTimer::singleShot(10000, [] { QCoreApplication::exit(2); });
    EXPECT_EQ(QCoreApplication::exec(), 0) << "the program ends once the pass has ended";
    EXPECT_FALSE(janela->passeEmAndamento());
    EXPECT_EQ(linhas(janela->mmoLog).last(),
              QStringLiteral("Não existem Cupons para Cancelar ..."));
}

TEST_F(PrincipalTest, AStopSignalClosesWithoutTheQuestionAndStopsThePassBetweenCoupons)
{
    // Clears the stop request even when an assertion returns early, so InterrupcaoDosPasses is not
    // left set for later tests.
    struct Limpeza {
        ~Limpeza() { InterrupcaoDosPasses::cancela(); }
    } limpeza;
    mostra();
    passeEmAndamento();

    // Unlike close(), this asks no question and requests that the passes stop.
    janela->encerraPorSinal();

    EXPECT_TRUE(respostas.textos().isEmpty()) << "a stop signal asks nothing";
    EXPECT_TRUE(InterrupcaoDosPasses::pedida());
    EXPECT_TRUE(janela->encerrando());
    EXPECT_EQ(janela->btnMonitorar->text(), QStringLiteral("FINALIZANDO ..."));
    QTimer::singleShot(0, [this] { travaPasse.abre(); });
    QTimer::singleShot(10000, [] { QCoreApplication::exit(2); });
    EXPECT_EQ(QCoreApplication::exec(), 0) << "the program ends once the pass has ended";
}

} // namespace
