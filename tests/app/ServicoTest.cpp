/*
 * Tests the headless side. TLogFluxo writes each log line to a C stream, and TServicoMonitor runs
 * the monitor cycle and sends escaped failures to a second stream. TSinaisDeParada turns SIGINT
 * and SIGTERM into a Qt signal, and the built service executable is started and stopped by signal.
 * Streams are tmpfile handles owned by Arquivo, so they close with the test; conteudo flushes and
 * rewinds before reading back. Passes can be held at a Trava so a test can stop the service
 * mid-pass.
 */
#include "common/Erro.h"
#include "monitor/SinaisDeParada.h"
#include "servico/LogFluxo.h"
#include "servico/ServicoMonitor.h"
#include "support/Ambiente.h"
#include "support/AvisosDaFila.h"
#include "support/Espera.h"
#include "support/Sinal.h"

#include <QProcess>
#include <QSignalSpy>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

namespace
{

using Arquivo = std::unique_ptr<std::FILE, decltype(&std::fclose)>;

Arquivo temporario()
{
    // unique_ptr never calls its deleter on null, so a failed tmpfile needs no special case here.
    return Arquivo(std::tmpfile(), &std::fclose);
}

QByteArray conteudo(std::FILE* aArquivo)
{
    // The stream shares one position for reading and writing, so flushing and rewinding lets
    // everything written so far be read from the start.
    std::fflush(aArquivo);
    std::rewind(aArquivo);
    QByteArray bytes;
    char bloco[512];
    // fread returns 0 at the end or on error, ending the loop; a short last block is appended by
    // its count.
    while (const size_t lidos = std::fread(bloco, 1, sizeof bloco, aArquivo))
        bytes.append(bloco, static_cast<qsizetype>(lidos));
    return bytes;
}

// What the passes wrote on the stream, line by line. The queue's wake-up writes to it too, at a
// moment its database's answer decides.
QStringList linhasDosPasses(std::FILE* aArquivo)
{
    QStringList linhas = QString::fromUtf8(conteudo(aArquivo)).split(u'\n');
    // Splitting after a final newline leaves one empty entry; taking it checks that the newline
    // was there and keeps the blank out of the lines.
    EXPECT_EQ(linhas.takeLast(), QString()) << "every line ends with a line break";
    return AvisosDaFila::separa(linhas).outras;
}

TEST(LogFluxo, EachLineOfTheLogIsOneLineOfTheStreamAndEmptyingWritesNothing)
{
    Arquivo saida = temporario();
    TLogFluxo log(saida.get());
    log.doLimpaEAdicionaLog(QStringLiteral("Carregando Aparelhos SAT ..."));
    // Emptying writes nothing to the stream, and a failure's context and reason come out on one
    // line.
    log.doLimpaLog();
    log.doAdicionaLog(
        QStringLiteral("[ERRO MONITOR VENDAS] [ERRO AO CONSULTAR FILA]: \r\nsem banco"));
    log.doAdicionaLog(QStringLiteral("Não existem Cupons de Venda ..."));
    EXPECT_EQ(QString::fromUtf8(conteudo(saida.get())),
              QStringLiteral("Carregando Aparelhos SAT ...\n"
                             "[ERRO MONITOR VENDAS] [ERRO AO CONSULTAR FILA]: sem banco\n"
                             "Não existem Cupons de Venda ...\n"));
}

TEST(LogFluxo, AStreamThatCannotBeWrittenComesBackAsAFailure)
{
    PastaDeTeste pasta;
    const QString caminho = pasta.arquivo(QStringLiteral("somente-leitura"));
    escreveArquivo(caminho, "x");
    // Opened read-only, so the log's write fails and must surface as EVorantis.
    Arquivo leitura(std::fopen(caminho.toLocal8Bit().constData(), "r"), &std::fclose);
    ASSERT_TRUE(leitura);
    TLogFluxo log(leitura.get());
    EXPECT_THROW(log.doAdicionaLog(QStringLiteral("linha")), EVorantis);
}

class ServicoMonitorTest : public ::testing::Test
{
protected:
    // log is declared after saida, so saida's stream exists when log is built from it.
    ServicoMonitorTest()
        : saida(temporario())
        , erros(temporario())
        , log(saida.get())
    {
        // Seven seconds, which the cycle reports as 7000 ms.
        trabalho.escreveConfig("[CONFIGURACAO]\r\nINTERVALO_MONITORAMENTO=7\r\n");
    }

    DiretorioDeTrabalho trabalho;
    Arquivo saida;
    Arquivo erros;
    TLogFluxo log;
    Trava trava;
};

TEST_F(ServicoMonitorTest, StartsMonitoringAtOnceWithTheConfiguredInterval)
{
    TServicoMonitor servico({}, log, erros.get());
    servico.inicia();
    EXPECT_TRUE(servico.ciclo().monitorando());
    EXPECT_TRUE(servico.ciclo().timerArmado());
    EXPECT_EQ(servico.ciclo().intervaloMs(), 7000);
}

TEST_F(ServicoMonitorTest, PassesWriteToTheOutputAndUnreportedFailuresToTheErrorStream)
{
    TEtapasDoMonitor etapas;
    etapas.doProcessaVendas = [](ILogMonitor& aLog) {
        aLog.doLimpaEAdicionaLog(QStringLiteral("Carregando Aparelhos SAT ..."));
        throw EVorantis(QStringLiteral("[FALHA]: \r\nescapou"));
    };
    etapas.doProcessaCancelamentos = [](ILogMonitor& aLog) {
        aLog.doAdicionaLog(QStringLiteral("Carregando Fila de Cupons para Cancelamento ..."));
    };
    TServicoMonitor servico(etapas, log, erros.get());
    servico.inicia();
    // Runs one pass by hand instead of waiting for the interval.
    servico.ciclo().tmrTimer();
    ASSERT_TRUE(esperaAte([&] { return !servico.ciclo().passeEmAndamento(); }));

    EXPECT_EQ(linhasDosPasses(saida.get()),
              (QStringList{QStringLiteral("Carregando Aparelhos SAT ..."),
                           QStringLiteral("Carregando Fila de Cupons para Cancelamento ...")}));
    // The sales step's exception reaches the error stream on one line, and the cancellation step
    // still runs.
    EXPECT_EQ(conteudo(erros.get()), QByteArray("[FALHA]: escapou\n"));
}

TEST_F(ServicoMonitorTest, StoppingWaitsForThePassInProgressAndThenSaysItHasEnded)
{
    TEtapasDoMonitor etapas;
    etapas.doProcessaVendas = [this](ILogMonitor& aLog) {
        trava.chegaEAguarda();
        aLog.doAdicionaLog(QStringLiteral("Finalizando monitoramento de Vendas ..."));
    };
    etapas.doProcessaCancelamentos = [](ILogMonitor&) {
    };
    TServicoMonitor servico(etapas, log, erros.get());
    QSignalSpy encerrado(&servico, &TServicoMonitor::encerrado);
    servico.inicia();
    servico.ciclo().tmrTimer();
    ASSERT_TRUE(trava.aguardaChegadas(1));

    // encerra does not end the service while the pass is held: after 50 ms of events there is no
    // encerrado yet, but monitoring is already off.
    servico.encerra();
    serveEventos(50);
    EXPECT_EQ(encerrado.size(), 0);
    EXPECT_FALSE(servico.ciclo().monitorando());

    trava.abre();
    ASSERT_TRUE(esperaAte([&] { return encerrado.size() == 1; }));
    // Only the held pass's line appears, since the cancellation step writes nothing.
    EXPECT_EQ(linhasDosPasses(saida.get()),
              QStringList{QStringLiteral("Finalizando monitoramento de Vendas ...")});
    // After ending, the timer stays unarmed, so no new pass starts.
    EXPECT_FALSE(servico.ciclo().timerArmado());
}

TEST_F(ServicoMonitorTest, StoppingWhileIdleEndsAtOnce)
{
    TServicoMonitor servico({}, log, erros.get());
    QSignalSpy encerrado(&servico, &TServicoMonitor::encerrado);
    servico.inicia();
    // With no pass running, encerrado comes within encerra itself.
    servico.encerra();
    EXPECT_EQ(encerrado.size(), 1);
}

class SinaisDeParadaTest : public ::testing::TestWithParam<int>
{
};

TEST_P(SinaisDeParadaTest, TheSignalArrivesOnTheMainThreadAsARequestToStop)
{
    TSinaisDeParada sinais;
    QSignalSpy pedidos(&sinais, &TSinaisDeParada::paradaPedida);
    // raise sends the signal to this process; the request arrives as a Qt signal, so the spy is
    // polled rather than checked at once.
    ASSERT_EQ(std::raise(GetParam()), 0);
    ASSERT_TRUE(esperaAte([&] { return pedidos.size() == 1; }));
    // The Qt signal's argument is the signal number raised.
    EXPECT_EQ(pedidos.at(0).at(0).toInt(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Sinais, SinaisDeParadaTest, ::testing::Values(SIGINT, SIGTERM));

class VorantisdTest : public ::testing::TestWithParam<int>
{
};

TEST_P(VorantisdTest, TheServiceStopsCleanlyOnTheSignal)
{
    DiretorioDeTrabalho trabalho;
    // A one-second interval so the service runs passes during the wait below.
    trabalho.escreveConfig("[CONFIGURACAO]\r\nINTERVALO_MONITORAMENTO=1\r\n");
    const PastaDeTeste base;
    QProcess servico;
    servico.setWorkingDirectory(trabalho.caminho());
    // VORANTISD_EXECUTAVEL comes from the build; the base folder is a fresh test folder.
    servico.start(QStringLiteral(VORANTISD_EXECUTAVEL),
                  {QStringLiteral("--pasta-base"), base.caminho()});
    ASSERT_TRUE(servico.waitForStarted());
    // Let it run a few cycles before the signal.
    servico.waitForFinished(2500);
    // waitForFinished returning after 2.5 s with the process still running shows it does not exit
    // on its own.
    ASSERT_EQ(servico.state(), QProcess::Running) << "the service never stops by itself";

    ASSERT_TRUE(sinalizaSeRodando(servico, GetParam()));
    ASSERT_TRUE(servico.waitForFinished(10000));
    // A normal exit with code 0 means the signal led to an orderly stop rather than a kill.
    EXPECT_EQ(servico.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(servico.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sinais, VorantisdTest, ::testing::Values(SIGINT, SIGTERM));

} // namespace
