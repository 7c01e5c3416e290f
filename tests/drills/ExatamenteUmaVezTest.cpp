// Drills: the service is killed, its database cut away, its device's library crashes, its output
// closes; through all of it every sale is authorised exactly once and ends in its row.
#include "Exercicio.h"
#include "config/HelperIni.h"
#include "data/DataModule.h"
#include "platform/GuardaDeFalhaFatal.h"
#include "support/Ambiente.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QThread>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace
{

// Runs Firebird's gfix on the test database through localhost port 3050, with the credentials
// passed as ISC_USER and ISC_PASSWORD. Output channels are merged so that the thrown message
// carries gfix's errors. A run over 60 s or a non-zero exit throws, and gtest reports the throw as
// a failure.
void gfix(const QString& aBanco, const QStringList& aArgumentos)
{
    QProcess processo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"ISC_USER"_s, BancoDeTeste::usuario());
    env.insert(u"ISC_PASSWORD"_s, BancoDeTeste::senha());
    processo.setProcessEnvironment(env);
    processo.setProcessChannelMode(QProcess::MergedChannels);
    processo.start(programaExterno(u"gfix"_s, u"firebird3.0-utils"_s),
                   aArgumentos + QStringList{u"localhost/3050:"_s + aBanco});
    if (!processo.waitForFinished(60000) || processo.exitCode() != 0)
        throw std::runtime_error("gfix failed: " + processo.readAll().toStdString());
}

// Three devices with different latencies and 50 sales. Up to 15 services are killed at random
// moments before one more service finishes the queue.
TEST_F(Exercicio, KillingTheServiceAtAnyMomentNeitherDoublesNorLosesACoupon)
{
    registraAparelho(u"900000001"_s, 60);
    registraAparelho(u"900000002"_s, 120);
    registraAparelho(u"900000003"_s, 180);
    const QList<qint32> vendas = insereVendas(50);
    // The seed is put in the failure trace so a failing run can be replayed with the same kill
    // moments.
    const quint32 semente = QRandomGenerator::global()->generate();
    SCOPED_TRACE("seed " + std::to_string(semente));
    QRandomGenerator sorteio(semente);

    Mortes mortes;
    mataAoAcaso(vendas, 15, sorteio, mortes);
    // FAIL() inside mataAoAcaso only returns from that function, so the test must stop here
    // itself.
    if (HasFatalFailure())
        return;
    RecordProperty("kills", mortes.quantas);
    auto ultimo = terminaTudo(vendas);
    EXPECT_TRUE(ultimo->rodando()) << ultimo->relato().toStdString();
    // Fewer than 5 kills means the queue drained before the service was interrupted enough for the
    // drill to mean anything.
    EXPECT_GE(mortes.quantas, 5) << "the drill ended before it killed the service mid-run";
    esperaUmCupomPorVenda(vendas);
    EXPECT_TRUE(ultimo->encerra(30000));
}

TEST_F(Exercicio, KillingAServiceThatUsesEveryDeviceAtOnceNeitherDoublesNorLosesACoupon)
{
    // Written before any service starts, so every service in this test runs its devices at once.
    THelperIni::doGravaString(ChavesIni::kSecaoConfiguracao, u"APARELHOS_EM_PARALELO"_s, u"1"_s);
    registraAparelho(u"900000001"_s, 60);
    registraAparelho(u"900000002"_s, 90);
    registraAparelho(u"900000003"_s, 120);
    registraAparelho(u"900000004"_s, 150);
    const QList<qint32> vendas = insereVendas(60);
    const quint32 semente = QRandomGenerator::global()->generate();
    SCOPED_TRACE("seed " + std::to_string(semente));
    QRandomGenerator sorteio(semente);

    Mortes mortes;
    mataAoAcaso(vendas, 12, sorteio, mortes);
    if (HasFatalFailure())
        return;
    RecordProperty("kills", mortes.quantas);
    // Counts kept output lines that contain a bracketed serial prefix, which the test treats as
    // lines written by device workers.
    const auto linhasDosTrabalhadores = mortes.saidas.filter(u"[9000000"_s).size();
    auto ultimo = terminaTudo(vendas);
    EXPECT_TRUE(ultimo->rodando()) << ultimo->relato().toStdString();
    EXPECT_GE(mortes.quantas, 3) << "the drill ended before it killed the service mid-run";
    EXPECT_GT(linhasDosTrabalhadores, 0) << "the devices were not used by workers";
    esperaUmCupomPorVenda(vendas);
    EXPECT_TRUE(ultimo->encerra(30000));
}

TEST_F(Exercicio, ADatabaseShutDownTwiceMidRunCostsNoCoupon)
{
    registraAparelho(u"900000001"_s, 80);
    registraAparelho(u"900000002"_s, 80);
    const QList<qint32> vendas = insereVendas(30);
    auto servico = inicia();

    // Waits for 5 and then 15 processed sales (5 + 10 * vez). It then forces a full shutdown with
    // no grace period, keeps it for 3 s and brings the database back online, so the service must
    // reconnect twice.
    for (int vez = 0; vez < 2; ++vez) {
        ASSERT_TRUE(servico->esperaAte([&] { return processadas(vendas) >= 5 + 10 * vez; }, 60000))
            << servico->relato().toStdString();
        gfix(banco.caminho(), {u"-shut"_s, u"full"_s, u"-force"_s, u"0"_s});
        servico->aguarda(3000);
        gfix(banco.caminho(), {u"-online"_s, u"normal"_s});
    }
    ASSERT_TRUE(servico->esperaAte([&] { return processadas(vendas) == vendas.size(); }, 90000))
        << servico->relato().toStdString();

    EXPECT_TRUE(servico->rodando());
    esperaUmCupomPorVenda(vendas);
    EXPECT_TRUE(servico->encerra(30000));
}

TEST_F(Exercicio, ConnectionsCutByTheServerCostNoCoupon)
{
    registraAparelho(u"900000001"_s, 80);
    registraAparelho(u"900000002"_s, 80);
    const QList<qint32> vendas = insereVendas(30);
    auto servico = inicia();
    ASSERT_TRUE(servico->esperaAte([&] { return processadas(vendas) >= 2; }, 60000))
        << servico->relato().toStdString();

    QRandomGenerator sorteio(QRandomGenerator::global()->generate());
    int cortes = 0;
    while (processadas(vendas) < vendas.size() && cortes < 8) {
        servico->aguarda(300 + sorteio.bounded(900));
        // Deleting from MON$ATTACHMENTS makes Firebird drop those connections. The test's own
        // connection is spared and only the service's process is hit, up to 8 times, 300 to 1199
        // ms apart.
        banco.executa(u"DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                      "AND MON$REMOTE_PROCESS CONTAINING 'vorantisd'"_s);
        ++cortes;
    }
    RecordProperty("cuts", cortes);
    ASSERT_TRUE(servico->esperaAte([&] { return processadas(vendas) == vendas.size(); }, 90000))
        << servico->relato().toStdString();

    EXPECT_TRUE(servico->rodando());
    esperaUmCupomPorVenda(vendas);
    EXPECT_TRUE(servico->encerra(30000));
}

TEST_F(Exercicio, AFolderOfDocumentsThatCannotBeWrittenStillEndsEverySaleAuthorised)
{
    registraAparelho(u"900000001"_s, 0);
    const QList<qint32> vendas = insereVendas(3);
    // A plain file takes the place of the VENDA folder, so saving each document copy fails while
    // authorisation must still go on.
    escreveArquivo(base.arquivo(u"VENDA"_s), QByteArray("não é uma pasta"));

    auto servico = terminaTudo(vendas);

    EXPECT_TRUE(servico->rodando());
    esperaUmCupomPorVenda(vendas);
    // Exactly one "copy not written" line per sale: three sales give three lines.
    EXPECT_EQ(servico->saida().filter(u"a cópia do documento não foi gravada"_s).size(), 3)
        << servico->relato().toStdString();
}

TEST_F(Exercicio, ALibraryThatCrashesAfterIssuingLeavesAReportAndItsSaleIsRecovered)
{
    ConfiguracaoEmulador falha = ConfiguracaoEmulador::pronta();
    // The library crashes once after it has issued a coupon, so the device holds a coupon that the
    // row does not yet have.
    falha.falharAposEmitir = 1;
    registraAparelho(u"900000001"_s, 0, falha);
    const QList<qint32> vendas = insereVendas(3);

    auto primeiro = inicia();
    // The predicate never holds; this only gives the process up to 30 s to crash.
    primeiro->esperaAte([] { return false; }, 30000);
    ASSERT_FALSE(primeiro->rodando()) << "the library's crash ends the process";
    EXPECT_EQ(primeiro->comoTerminou(), QProcess::CrashExit);
    // The report line names the signal, the library function, the device, the coupon id and the
    // session. The session number is read from it further down.
    const QString linhaDoRelatorio =
        u"Falha fatal na biblioteca do aparelho SAT: sinal=11 funcao=EnviarDadosVenda "
        "aparelho=900000001 cupom=%1 sessao="_s.arg(vendas.first());
    ASSERT_EQ(primeiro->erros().filter(linhaDoRelatorio).size(), 1)
        << primeiro->relato().toStdString();
    const QDir relatorios(base.arquivo(u"CrashReports"_s));
    EXPECT_EQ(relatorios.entryList({u"*.pendente"_s}, QDir::Files).size(), 1);

    auto segundo = terminaTudo(vendas);
    EXPECT_TRUE(segundo->rodando()) << segundo->relato().toStdString();
    esperaUmCupomPorVenda(vendas);
    // The second service must recover the first sale (Venda 1001) from the session written in the
    // crash report rather than issue it again.
    EXPECT_TRUE(segundo->saida().contains(
        u"Venda 1001 autorizada pelo Aparelho Série 900000001: resultado recuperado da sessão "_s +
        primeiro->erros().filter(linhaDoRelatorio).first().section(u"sessao="_s, 1) + u" ..."_s))
        << segundo->relato().toStdString();
    // Recovery turns the pending report into exactly one falha-aparelho-*.txt file.
    EXPECT_EQ(relatorios.entryList({u"*.pendente"_s}, QDir::Files).size(), 0);
    EXPECT_EQ(relatorios.entryList({u"falha-aparelho-*.txt"_s}, QDir::Files).size(), 1);
}

TEST_F(Exercicio, ALibraryThatCrashesTwiceOnASaleIsNotCalledForItUntilTheOperatorActs)
{
    ConfiguracaoEmulador falha = ConfiguracaoEmulador::pronta();
    falha.falharAposEmitir = 1;
    // Asking about the session also crashes, so both the first and the second start die on the
    // same sale.
    falha.falharNaConsultaDeSessao = 1;
    registraAparelho(u"900000001"_s, 0, falha);
    const QList<qint32> vendas = insereVendas(2);

    for (int vez = 0; vez < 2; ++vez) {
        auto servico = inicia();
        servico->esperaAte([] { return false; }, 30000);
        ASSERT_FALSE(servico->rodando()) << vez;
    }
    auto terceiro = inicia();
    const QString bloqueio =
        u"[ERRO MONITOR VENDAS] A biblioteca do Aparelho Série 900000001 falhou 2 vezes com a "
        "Venda 1001; o aparelho não será chamado para ela até que o operador o verifique no "
        "Cadastro de SAT !"_s;
    // Seeing the block message at least twice shows it is repeated on later passes while the sale
    // stays blocked.
    ASSERT_TRUE(terceiro->esperaAte([&] { return terceiro->saida().count(bloqueio) >= 2; }, 30000))
        << terceiro->relato().toStdString();
    EXPECT_EQ(banco.cupom(vendas.first()).value(u"STATUS_PROCESSAMENTO"_s), u"A"_s);
    // The device's claim stays unresolved, so the device takes no other sale, which waits
    // without losing attempts.
    const QVariantMap outra = banco.cupom(vendas.last());
    EXPECT_EQ(outra.value(u"STATUS_PROCESSAMENTO"_s), u"A"_s);
    // The other sale waits without spending attempts, so it stays below 2.
    EXPECT_LT(outra.value(u"TENTATIVAS"_s).toInt(), 2);
    EXPECT_FALSE(terceiro->saida().filter(u"a venda aguarda sem contar tentativa"_s).isEmpty())
        << terceiro->relato().toStdString();

    // A separate data module in the test process clears the device's failures, as an operator
    // would, and the running service must then finish both sales.
    Tdm operador;
    operador.DataModuleCreate();
    operador.doEsqueceFalhasDoAparelho(u"900000001"_s);
    ASSERT_TRUE(terceiro->esperaAte([&] { return processadas(vendas) == vendas.size(); }, 30000))
        << terceiro->relato().toStdString();
    esperaUmCupomPorVenda(vendas);
}

TEST_F(Exercicio, AServiceWhoseOutputIsGoneStillFinishesEverySale)
{
    registraAparelho(u"900000001"_s, 0);
    const QList<qint32> vendas = insereVendas(5);

    // Nothing reads the service's output, yet writing to it must neither block nor end the
    // service.
    auto servico = inicia(ServicoEmExercicio::Saida::SemLeitor);
    ASSERT_TRUE(servico->esperaAte([&] { return processadas(vendas) == vendas.size(); }, 60000))
        << servico->relato().toStdString();

    EXPECT_TRUE(servico->rodando());
    esperaUmCupomPorVenda(vendas);
    EXPECT_TRUE(servico->encerra(30000));
}

TEST_F(Exercicio, TwoMonitorsWithBaseFoldersOfTheirOwnShareTheQueueWithoutDoubling)
{
    registraAparelho(u"900000001"_s, 40);
    registraAparelho(u"900000002"_s, 40);
    registraAparelho(u"900000003"_s, 40);
    const QList<qint32> vendas = insereVendas(40);
    PastaDeTeste outraBase;

    auto primeiro = inicia();
    // The second service shares the working folder, and so the settings, but has its own base
    // folder.
    ServicoEmExercicio segundo(trabalho.caminho(), outraBase.caminho());
    ASSERT_TRUE(primeiro->esperaAte(
        [&] {
            // Each check also gives the second service a zero wait, so both are attended in one
            // loop.
            segundo.aguarda(0);
            return processadas(vendas) == vendas.size();
        },
        90000))
        << primeiro->relato().toStdString() << segundo.relato().toStdString();

    esperaUmCupomPorVenda(vendas);
    EXPECT_TRUE(primeiro->rodando());
    EXPECT_TRUE(segundo.rodando());
}

TEST_F(Exercicio, AStopRequestEndsTheServiceAfterTheCouponInHand)
{
    registraAparelho(u"900000001"_s, 200);
    const QList<qint32> vendas = insereVendas(30);
    auto servico = inicia();
    // Waits until a coupon is being stored, so the stop arrives while a sale is in hand.
    ASSERT_TRUE(servico->esperaAte(
        [&] { return servico->saida().contains(u"Gravando dados ..."_s); }, 30000));

    QElapsedTimer parada;
    parada.start();
    ASSERT_TRUE(servico->encerra(30000));
    RecordProperty("stop_ms", static_cast<int>(parada.elapsed()));

    EXPECT_EQ(servico->comoTerminou(), QProcess::NormalExit);
    // Fewer than half of the 30 sales processed shows the service stopped instead of draining the
    // queue.
    EXPECT_LT(processadas(vendas), vendas.size() / 2)
        << "the service drained the queue instead of stopping";
    // An empty in-flight table shows the coupon in hand was stored before the service exited.
    EXPECT_TRUE(banco.consulta(u"SELECT * FROM TB_CUPOM_EM_ANDAMENTO"_s).isEmpty());
    auto seguinte = terminaTudo(vendas);
    esperaUmCupomPorVenda(vendas);
}

} // namespace
