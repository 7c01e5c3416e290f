/*
 * Runs the real service as a child process against emulated devices, the fixture's test database
 * and its work and base folders, and checks what it prints, what it leaves in TB_CUPOM and how it
 * ends. Each test first registers emulated devices and queues coupon rows, then constructs a
 * Vorantisd. It waits on output lines or row state with esperaAte and esperaLinha, and stops the
 * service with a signal through encerra. The cases cover a sale and cancellation pass, a database
 * without forced writes, a signal mid-pass, two services on one queue, start-up warnings, and an
 * empty or absent password.
 */
#include "ServicoReal.h"
#include "config/HelperIni.h"
#include "data/ChavesConexao.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <list>

using namespace Qt::StringLiterals;

namespace
{

TEST_F(ServicoReal, AuthorisesAndCancelsWhatThePointOfSaleQueues)
{
    ConfiguracaoEmulador ocupado = ConfiguracaoEmulador::pronta();
    // The first device answers busy. The expected output shows the service reporting it
    // ("ocupado") and moving on, and both sales end on serial 900000002.
    ocupado.ocupado = true;
    registraAparelho(u"900000001"_s, 0, ocupado);
    registraAparelho(u"900000002"_s, 1, ConfiguracaoEmulador::pronta());
    const qint32 primeira = insere(u"V"_s, u"301"_s, vendaDeAmostra());
    const qint32 segunda = insere(u"V"_s, u"302"_s, vendaDeAmostra());

    Vorantisd servico(trabalho.caminho(), base.caminho());
    ASSERT_TRUE(servico.esperaAte([&] { return processado(primeira) && processado(segunda); }))
        << servico.saida().join(u'\n').toStdString() << servico.erros().join(u'\n').toStdString();
    // Both rows being processed does not mean the cancellation pass has printed its lines. Waiting
    // for its empty-queue line makes sure all 13 lines compared below are already there.
    ASSERT_TRUE(servico.esperaLinha(u"Não existem Cupons para Cancelar ..."_s));
    EXPECT_EQ(
        servico.saida().mid(0, 13),
        (QStringList{u"Carregando Aparelhos SAT ..."_s, u"Carregando Fila de Cupons de Venda ..."_s,
                     u"Configurando Aparelho SAT ..."_s, u"Aparelho Série 900000001 ocupado ..."_s,
                     u"Configurando Aparelho SAT ..."_s, u"Autorizando Venda 301 ..."_s,
                     u"Gravando dados ..."_s, u"Configurando Aparelho SAT ..."_s,
                     u"Autorizando Venda 302 ..."_s, u"Gravando dados ..."_s,
                     u"Finalizando monitoramento de Vendas ..."_s,
                     u"Carregando Fila de Cupons para Cancelamento ..."_s,
                     u"Não existem Cupons para Cancelar ..."_s}));
    // The sale row is read before its cancellation is queued, because the cancellation row carries
    // the sale's authorised XML and the serial of the device that authorised it.
    QVariantMap venda = banco.cupom(segunda);
    for (const qint32 id : {primeira, segunda}) {
        EXPECT_EQ(banco.cupom(id).value(u"STATUS_CUPOM"_s), u"F"_s);
        EXPECT_EQ(banco.cupom(id).value(u"NUMERO_SERIE_SAT"_s), 900000002);
    }

    // A "C" row with the same sale number, 302, asks the service to cancel that sale on the same
    // device.
    const qint32 cancelamento =
        insere(u"C"_s, u"302"_s, venda.value(u"XML_AUTORIZADO"_s).toString(),
               venda.value(u"NUMERO_SERIE_SAT"_s));
    ASSERT_TRUE(servico.esperaAte([&] { return processado(cancelamento); }));
    ASSERT_TRUE(servico.esperaLinha(u"Finalizando monitoramento de Cancelamentos ..."_s));
    // The cancellation pass prints after the sale pass's lines, so its lines are checked with
    // contemEmSequencia over the whole output rather than by position.
    EXPECT_TRUE(
        contemEmSequencia(servico.saida(), {u"Carregando Fila de Cupons para Cancelamento ..."_s,
                                            u"Carregando Aparelhos SAT ..."_s,
                                            u"Cancelando Venda 302 ..."_s, u"Gravando dados ..."_s,
                                            u"Finalizando monitoramento de Cancelamentos ..."_s}))
        << servico.saida().join(u'\n').toStdString();
    const QVariantMap cancelada = banco.cupom(cancelamento);
    EXPECT_EQ(cancelada.value(u"STATUS_CUPOM"_s), u"F"_s);
    EXPECT_EQ(cancelada.value(u"CODIGO_RETORNO"_s), 7000);

    // A SIGTERM while idle must give a normal exit, code 0, and nothing at all on standard error.
    ASSERT_TRUE(servico.encerra(SIGTERM));
    EXPECT_EQ(servico.comoTerminou(), QProcess::NormalExit);
    EXPECT_EQ(servico.codigoDeSaida(), 0);
    EXPECT_EQ(servico.erros(), QStringList());

    // Two sale files, one cancellation file and MONITOR.LOCK under the base folder show that the
    // service used the base folder it was given.
    EXPECT_EQ(arquivosSob(u"VENDA"_s).size(), 2) << "the service did not work in its base folder";
    EXPECT_EQ(arquivosSob(u"CANCELADO"_s).size(), 1);
    EXPECT_TRUE(QFile::exists(base.arquivo(u"MONITOR.LOCK"_s)));
}

// The test databases write through, as the package leaves them (the test above hears nothing
// of it); one that does not gets one warning at the start, and the service still serves.
TEST_F(ServicoReal, ADatabaseWithoutForcedWritesIsReportedAtTheStart)
{
    // Turns the test database to asynchronous writes through the local server before the service
    // starts, so the service finds it that way when it attaches.
    QProcess gfix;
    gfix.start(u"gfix"_s,
               {u"-write"_s, u"async"_s, u"localhost/3050:"_s + banco.caminho(), u"-user"_s,
                BancoDeTeste::usuario(), u"-password"_s, BancoDeTeste::senha()});
    ASSERT_TRUE(gfix.waitForFinished(30000));
    ASSERT_EQ(gfix.exitCode(), 0) << gfix.readAllStandardError().toStdString();
    registraAparelho(u"900000001"_s, 0, ConfiguracaoEmulador::pronta());
    const qint32 venda = insere(u"V"_s, u"311"_s, vendaDeAmostra());

    Vorantisd servico(trabalho.caminho(), base.caminho());
    ASSERT_TRUE(servico.esperaAte([&] { return processado(venda); }))
        << servico.saida().join(u'\n').toStdString() << servico.erros().join(u'\n').toStdString();
    // Exactly one warning is expected, and it must carry the gfix command that restores
    // synchronous writes on this very file. The sale is still finalised.
    const QStringList avisos = servico.erros().filter(u"sem gravação forçada"_s);
    ASSERT_EQ(avisos.size(), 1) << servico.erros().join(u'\n').toStdString();
    EXPECT_TRUE(avisos.first().contains(u"gfix -write sync "_s + banco.caminho()));
    EXPECT_EQ(banco.cupom(venda).value(u"STATUS_CUPOM"_s), u"F"_s);
}

// Parameterised on the signal number, so that SIGINT and SIGTERM run the same scenario.
class SinalNoMeioDoPasse : public ServicoReal, public ::testing::WithParamInterface<int>
{
};

TEST_P(SinalNoMeioDoPasse, LetsThePassFinishItsRowsAndThenEndsWithExitCodeZero)
{
    ConfiguracaoEmulador lento = ConfiguracaoEmulador::pronta();
    // A 1500 ms latency keeps the authorisation in flight long enough for the signal to land in
    // the middle of the pass.
    lento.latenciaMs = 1500;
    registraAparelho(u"900000001"_s, 0, lento);
    Vorantisd servico(trabalho.caminho(), base.caminho());
    // The first idle cycle has finished, so the sale is queued on a running service rather than
    // being found at start-up.
    ASSERT_TRUE(servico.esperaLinha(u"Não existem Cupons para Cancelar ..."_s));
    const qint32 venda = insere(u"V"_s, u"501"_s, vendaDeAmostra());

    ASSERT_TRUE(servico.esperaLinha(u"Autorizando Venda 501 ..."_s));
    // The signal is sent as soon as the authorisation line appears, while the emulated device is
    // still inside its latency.
    ASSERT_TRUE(servico.encerra(GetParam()));

    EXPECT_EQ(servico.comoTerminou(), QProcess::NormalExit);
    EXPECT_EQ(servico.codigoDeSaida(), 0);
    // "F" shows that the interrupted pass finished its row. The sequence and the last line below
    // show that the cancellation pass still ran and that no further pass began.
    EXPECT_EQ(banco.cupom(venda).value(u"STATUS_CUPOM"_s), u"F"_s)
        << servico.saida().join(u'\n').toStdString();
    EXPECT_TRUE(
        contemEmSequencia(servico.saida(), {u"Autorizando Venda 501 ..."_s, u"Gravando dados ..."_s,
                                            u"Finalizando monitoramento de Vendas ..."_s,
                                            u"Carregando Fila de Cupons para Cancelamento ..."_s,
                                            u"Não existem Cupons para Cancelar ..."_s}));
    EXPECT_EQ(servico.saida().last(), u"Não existem Cupons para Cancelar ..."_s);
    EXPECT_EQ(servico.erros(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Sinais, SinalNoMeioDoPasse, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& aInfo) {
                             // Gives the two instances readable names instead of the signal
                             // numbers.
                             return aInfo.param == SIGINT ? "Sigint" : "Sigterm";
                         });

TEST_F(ServicoReal, TwoServicesOnOneQueueHaveEachSaleAuthorisedOnce)
{
    ConfiguracaoEmulador lento = ConfiguracaoEmulador::pronta();
    // Both devices are slowed to 150 ms, so that the two services overlap while they work through
    // the eight sales.
    lento.latenciaMs = 150;
    const DispositivoEmulado& a = registraAparelho(u"900000001"_s, 0, lento);
    const DispositivoEmulado& b = registraAparelho(u"900000002"_s, 0, lento);
    QList<qint32> vendas;
    for (int i = 0; i < 8; ++i)
        vendas << insere(u"V"_s, QString::number(401 + i), vendaDeAmostra());

    Vorantisd primeiro(trabalho.caminho(), base.caminho());
    Vorantisd segundo(trabalho.caminho(), base.caminho());
    const auto todasProcessadas = [&] {
        for (const qint32 id : vendas) {
            if (!processado(id))
                return false;
        }
        return true;
    };
    ASSERT_TRUE(primeiro.esperaAte(
        [&] {
            // Each check of the first service also calls the second's esperaAte with a never-true
            // condition and zero wait, so both are polled in one loop. The whole wait is capped at
            // 60000 ms.
            segundo.esperaAte([] { return false; }, 0);
            return todasProcessadas();
        },
        60000));
    ASSERT_TRUE(primeiro.encerra(SIGTERM));
    ASSERT_TRUE(segundo.encerra(SIGTERM));

    // Eight EnviarDadosVenda calls over both devices means each sale was sent once. The loop then
    // checks one "Autorizando" line per sale across both outputs, TENTATIVAS 1 on every row, and
    // eight distinct CHAVE values.
    EXPECT_EQ(chamadas(a, u"EnviarDadosVenda"_s) + chamadas(b, u"EnviarDadosVenda"_s), 8);
    const QStringList saidas = primeiro.saida() + segundo.saida();
    QSet<QString> chaves;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(saidas.count(u"Autorizando Venda %1 ..."_s.arg(401 + i)), 1);
        const QVariantMap linha = banco.cupom(vendas.at(i));
        EXPECT_EQ(linha.value(u"STATUS_CUPOM"_s), u"F"_s);
        EXPECT_EQ(linha.value(u"TENTATIVAS"_s), 1);
        chaves.insert(linha.value(u"CHAVE"_s).toString());
    }
    EXPECT_EQ(chaves.size(), 8);
    EXPECT_EQ(primeiro.erros() + segundo.erros(), QStringList());
}

// What makes a service that runs but will never work a queue is said on standard error at once.
struct CasoDeAviso {
    // Suffix of the test name, and what PrintTo shows for the case.
    const char* nome;
    // Written as INTERVALO_MONITORAMENTO before the service starts.
    QString intervalo;
    // When true, Config.ini is replaced by a folder of the same name.
    bool configuracaoIlegivel;
    // Expected start of a standard-error line. In the unreadable case its %1 becomes the settings
    // file's absolute path.
    QString inicioDoAviso;
};

// Lets gtest name a failing case by nome instead of dumping the struct's bytes.
void PrintTo(const CasoDeAviso& aCaso, std::ostream* aSaida)
{
    *aSaida << aCaso.nome;
}

class AvisoNaPartida : public ServicoReal, public ::testing::WithParamInterface<CasoDeAviso>
{
};

TEST_P(AvisoNaPartida, IsWrittenOnStandardErrorAndTheServiceKeepsRunning)
{
    const CasoDeAviso caso = GetParam();
    // The interval is written first; in the unreadable case the file is then removed, so only the
    // folder remains.
    THelperIni::doGravaString(ChavesIni::kSecaoConfiguracao, ChavesIni::kIntervaloMonitoramento,
                              caso.intervalo);
    QString aviso = caso.inicioDoAviso;
    if (caso.configuracaoIlegivel) {
        // A folder where the settings file should be: it exists, and no one can read it as a file.
        QFile::remove(trabalho.configIni());
        ASSERT_TRUE(QDir().mkpath(trabalho.configIni()));
        // Only this case fills %1. The interval cases compare their text as it stands.
        aviso = aviso.arg(QFileInfo(trabalho.configIni()).absoluteFilePath());
    }

    Vorantisd servico(trabalho.caminho(), base.caminho());
    const auto comecaComAviso = [&aviso](const QString& aLinha) {
        return aLinha.startsWith(aviso);
    };
    // The warning must show up within 10 s on standard error. A later SIGTERM ending with code 0
    // shows the service had kept running.
    ASSERT_TRUE(servico.esperaAte(
        [&] { return std::ranges::any_of(servico.erros(), comecaComAviso); }, 10000))
        << servico.erros().join(u'\n').toStdString();
    ASSERT_TRUE(servico.encerra(SIGTERM));
    EXPECT_EQ(servico.codigoDeSaida(), 0);
}

// Interval 0, interval -5, and an unreadable settings file with a valid interval of 1.
INSTANTIATE_TEST_SUITE_P(
    Casos, AvisoNaPartida,
    ::testing::Values(
        CasoDeAviso{"IntervalZero", u"0"_s, false,
                    u"INTERVALO_MONITORAMENTO é 0: nenhum monitoramento será feito"_s},
        CasoDeAviso{"IntervalNegative", u"-5"_s, false,
                    u"INTERVALO_MONITORAMENTO é -5: nenhum monitoramento será feito"_s},
        CasoDeAviso{"SettingsUnreadable", u"1"_s, true, u"Não foi possível ler %1: "_s}),
    [](const ::testing::TestParamInfo<CasoDeAviso>& aInfo) { return aInfo.param.nome; });

} // namespace

namespace
{

// The settings' [CONEXAO] with its SENHA line taken out, so the built-in password applies.
void tiraSenha(const QString& aConfigIni)
{
    QString texto = QString::fromUtf8(conteudoDoArquivo(aConfigIni));
    // In multiline mode, deletes every line that starts with SENHA= (any case), together with its
    // LF or CR LF line break, wherever it is in the file.
    texto.remove(QRegularExpression(u"^SENHA=[^\r\n]*\r?\n"_s,
                                    QRegularExpression::MultilineOption |
                                        QRegularExpression::CaseInsensitiveOption));
    escreveArquivo(aConfigIni, texto.toUtf8());
}

TEST_F(ServicoReal, AnEmptyPasswordInTheSettingsStopsTheStartWithOneLineAndExitCode78)
{
    // SENHA is written present but empty. That differs from the test below, where the line is
    // absent.
    THelperIni::doGravaString(ChavesIni::kSecaoConexao, ChavesConexao::kSenha, {});
    // This row must still be "A" afterwards, showing that the service exited with code 78 before
    // any pass touched the queue.
    const qint32 id = insere(u"V"_s, u"1"_s, u"<CFe/>"_s);

    Vorantisd servico(trabalho.caminho(), base.caminho());
    // The service must exit on its own, without a signal.
    ASSERT_TRUE(servico.terminaSozinho()) << "the service kept running";
    EXPECT_EQ(servico.comoTerminou(), QProcess::NormalExit);
    EXPECT_EQ(servico.codigoDeSaida(), 78);
    // A single line, starting with the path and ending with the sentence saying the service was
    // not started.
    ASSERT_EQ(servico.erros().size(), 1) << servico.erros().join(u'\n').toStdString();
    EXPECT_TRUE(servico.erros().first().startsWith(
        u"vorantisd: a SENHA de [CONEXAO] em %1 está vazia"_s.arg(
            QFileInfo(trabalho.configIni()).absoluteFilePath())))
        << servico.erros().first().toStdString();
    EXPECT_TRUE(servico.erros().first().endsWith(u"O serviço não foi iniciado"_s));
    EXPECT_EQ(servico.saida(), QStringList()) << "no pass ran";
    EXPECT_EQ(banco.cupom(id).value(u"STATUS_PROCESSAMENTO"_s), u"A"_s);
}

TEST_F(ServicoReal, AStartOnTheBuiltInPasswordSaysSoOnceAndServesTheQueue)
{
    tiraSenha(trabalho.configIni());
    registraAparelho(u"900004019"_s, 0, ConfiguracaoEmulador::pronta());
    const qint32 primeira = insere(u"V"_s, u"1"_s, vendaDeAmostra());

    Vorantisd servico(trabalho.caminho(), base.caminho());
    ASSERT_TRUE(servico.esperaAte([&] { return processado(primeira); }));
    // A second sale queued after the first is processed shows that the service keeps serving on
    // the built-in password.
    const qint32 segunda = insere(u"V"_s, u"2"_s, vendaDeAmostra());
    ASSERT_TRUE(servico.esperaAte([&] { return processado(segunda); }));
    ASSERT_TRUE(servico.encerra(SIGTERM));
    EXPECT_EQ(servico.codigoDeSaida(), 0);
    // The warning appears exactly once over the whole run, not once per pass.
    EXPECT_EQ(servico.erros(),
              QStringList{u"Aviso: %1 não dá SENHA em [CONEXAO]; a conexão usa a senha embutida "
                          "no programa, que todos que têm o Vorantis conhecem. Dê ao Vorantis um "
                          "usuário do banco só dele (veja Security em docs/operador.md)"_s.arg(
                              QFileInfo(trabalho.configIni()).absoluteFilePath())});
}

} // namespace
