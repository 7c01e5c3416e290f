// The sales pass with one worker per device: every sale authorised once whatever the devices do,
// the attempts rule once per pass, a device whose lock another process holds passed over, and a
// log whose lines name their device and keep a sale's lines together.
#include "AmbientePasses.h"
#include "ProcessoComTrava.h"
#include "config/HelperIni.h"
#include "monitor/passes/Interrupcao.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

namespace
{

// Ready emulator settings with only latenciaMs changed to aMs, so the device still authorises but
// each call takes longer.
ConfiguracaoEmulador comLatencia(int aMs)
{
    ConfiguracaoEmulador c = ConfiguracaoEmulador::pronta();
    c.latenciaMs = aMs;
    return c;
}

// Ready emulator settings with ocupado set; the tests pair it with a device that writes a busy
// line and is sent no sale.
ConfiguracaoEmulador ocupado()
{
    ConfiguracaoEmulador c = ConfiguracaoEmulador::pronta();
    c.ocupado = true;
    return c;
}

// Fixture over ComAparelhos that adds two helpers: a batch of numbered sales and the log lines of
// one worker.
class PoolDeAparelhos : public ComAparelhos
{
protected:
    // Sales are numbered from 101 upward in insertion order, so 3 gives 101, 102 and 103; the ids
    // come back in that order, which the tests match to "Autorizando Venda 101 ..." and the like.
    QList<qint32> insereVendas(int aQuantidade)
    {
        QList<qint32> ids;
        for (int i = 0; i < aQuantidade; ++i)
            ids << insereVenda(QString::number(101 + i));
        return ids;
    }

    // The lines that a worker wrote, without their pass's own lines.
    QStringList linhasDe(const QString& aSerie) const
    {
        // The pattern is anchored at the start and ends in "] ", so "[900000002] ..." matches
        // serial 900000002, while a pass line that only mentions the serial in its text does not.
        return log.linhas().filter(QRegularExpression(u"^\\["_s + aSerie + u"\\] "_s));
    }
};

// Test parameter: nome becomes the test-name suffix and isolado chooses whether the devices run
// isolated.
struct CasoIsolamento {
    const char* nome;
    bool isolado;
};

// Lets gtest print a case by its name alone.
void PrintTo(const CasoIsolamento& aCaso, std::ostream* aSaida)
{
    *aSaida << aCaso.nome;
}

// Runs the pool test once with devices in process and once with them isolated.
class PoolComIsolamento : public PoolDeAparelhos,
                          public ::testing::WithParamInterface<CasoIsolamento>
{
protected:
    PoolComIsolamento()
    {
        // Set in the constructor, so the two ini keys are in place before SetUp and the test body:
        // kIsolarAparelhos to 1 and kHospedeiroAparelhos to VORANTIS_SAT_HOST; the in-process case
        // leaves both unset.
        if (GetParam().isolado) {
            configura(ChavesIni::kIsolarAparelhos, u"1"_s);
            configura(ChavesIni::kHospedeiroAparelhos, QString::fromUtf8(VORANTIS_SAT_HOST));
        }
    }
};

TEST_P(PoolComIsolamento, EverySaleIsAuthorisedOnceByTheHealthyDevicesOfThePool)
{
    // Four devices: two healthy ones slowed by 20 ms, one always busy, and one whose library
    // estragaAparelho breaks; twelve sales then go to the pool.
    const DispositivoEmulado& primeiro = registraAparelho(u"900000001"_s, 0, comLatencia(20));
    const DispositivoEmulado& ocupadoSempre = registraAparelho(u"900000002"_s, 1, ocupado());
    DispositivoEmulado& semBiblioteca = registraAparelho(u"900000003"_s, 2);
    estragaAparelho(semBiblioteca, true);
    const DispositivoEmulado& ultimo = registraAparelho(u"900000004"_s, 3, comLatencia(20));
    const QList<qint32> vendas = insereVendas(12);

    processaVendasEmParalelo();

    esperaUmCupomPorVenda(vendas);
    // The first round offers a sale to every worker in the device order, so both healthy devices
    // take at least one, and the two others hand theirs back.
    EXPECT_GE(cuponsEmitidos(primeiro), 1);
    EXPECT_GE(cuponsEmitidos(ultimo), 1);
    // The busy and broken devices issue nothing, so the two healthy ones split all 12 coupons
    // between them.
    EXPECT_EQ(cuponsEmitidos(primeiro) + cuponsEmitidos(ultimo), 12);
    // autorizacoes counts more than coupons: together the two healthy serials must reach 12 + 3 =
    // 15.
    EXPECT_EQ(autorizacoes(u"900000001"_s) + autorizacoes(u"900000004"_s), 3 + 12);
    EXPECT_EQ(chamadas(ocupadoSempre, u"EnviarDadosVenda"_s), 0);

    // The busy device writes exactly two lines, configure and busy, once for the whole pass and
    // not once per sale.
    EXPECT_EQ(linhasDe(u"900000002"_s),
              (QStringList{u"[900000002] Configurando Aparelho SAT ..."_s,
                           u"[900000002] Aparelho Série 900000002 ocupado ..."_s}));
    const QStringList falhas = linhasDe(u"900000003"_s);
    // Asserted so that at(1) and at(2) can be indexed; on failure the lines are printed.
    ASSERT_EQ(falhas.size(), 3) << falhas.join(u'\n').toStdString();
    EXPECT_EQ(falhas.at(0), u"[900000003] Configurando Aparelho SAT ..."_s);
    // Only the prefix is compared, since the missing file's path follows it.
    EXPECT_TRUE(
        falhas.at(1).startsWith(u"[900000003] [ERRO MONITOR VENDAS] Arquivo não encontrado: "_s))
        << falhas.at(1).toStdString();
    EXPECT_EQ(falhas.at(2), u"[900000003] Aparelho Série 900000003 fica em quarentena por 30 s; os "
                            "outros aparelhos atendem a fila ..."_s);
    // No sale was left untaken, so no attempts were accumulated; the test below shows one such
    // line per sale nobody took.
    EXPECT_EQ(log.linhas().filter(u"Acumulando tentativas ..."_s), QStringList());
    EXPECT_EQ(log.linhas().last(), u"Finalizando monitoramento de Vendas ..."_s);
    // Every sale counts one attempt, although the busy and broken devices handed sales back.
    for (const qint32 venda : vendas)
        EXPECT_EQ(tentativas(venda), 1);
}

const CasoIsolamento kIsolamentos[] = {{"InProcess", false}, {"InHosts", true}};

// The generator returns nome, giving test names that end in InProcess and InHosts.
INSTANTIATE_TEST_SUITE_P(Modos, PoolComIsolamento, ::testing::ValuesIn(kIsolamentos),
                         [](const auto& info) { return std::string(info.param.nome); });

// A pass does not attach to the database again for each device: the workers' connections of one
// pass serve the next one.
TEST_F(PoolDeAparelhos, TheWorkersKeepTheirConnectionsFromOnePassToTheNext)
{
    // Reads Firebird's MON$ATTACHMENTS for the attachments whose remote PID is this test process,
    // leaving out CURRENT_CONNECTION, the one asking, so the set holds the other connections this
    // process has open.
    const auto anexos = [this] {
        QSet<qint64> ids;
        for (const QVariantMap& linha :
             banco.consulta(u"SELECT MON$ATTACHMENT_ID AS ID FROM MON$ATTACHMENTS WHERE "
                            "MON$REMOTE_PID = :PID AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION"_s,
                            {{u"PID"_s, QCoreApplication::applicationPid()}}))
            ids.insert(linha.value(u"ID"_s).toLongLong());
        return ids;
    };
    registraAparelho(u"900000001"_s, 0);
    registraAparelho(u"900000002"_s, 1);
    // Taken after the devices are registered and before any pass, so the difference below is what
    // the pass opened.
    const QSet<qint64> antes = anexos();

    const QList<qint32> primeiras = insereVendas(4);
    processaVendasEmParalelo();
    esperaUmCupomPorVenda(primeiras);
    const QSet<qint64> depoisDoPrimeiro = anexos();
    QList<qint32> segundas;
    // The second batch is numbered 201 to 204 so that it does not repeat the first batch's 101 to
    // 104.
    for (int i = 0; i < 4; ++i)
        segundas << insereVenda(QString::number(201 + i));
    processaVendasEmParalelo();
    esperaUmCupomPorVenda(primeiras + segundas);

    // The first pass opens exactly two attachments for the two registered devices.
    EXPECT_EQ((depoisDoPrimeiro - antes).size(), 2) << "one connection per worker";
    // After the second pass the set is identical: no attachment was added and none was closed.
    EXPECT_EQ(anexos(), depoisDoPrimeiro);
}

TEST_F(PoolDeAparelhos, ASaleNoDeviceTookIsCountedOncePerPass)
{
    // Three busy devices with nothing else, so no sale in this pass is taken.
    for (const QString& serie : {u"900000001"_s, u"900000002"_s, u"900000003"_s})
        registraAparelho(serie, 0, ocupado());
    struct Caso {
        QVariant antes;
        int depois;
        bool desistida;
    };
    // Each case seeds a sale with antes and expects depois: null→1, 0→1, 1→2, 2→3 given up with
    // status P and a message, 5→6 left with A.
    const Caso casos[] = {
        {QVariant(), 1, false}, {0, 1, false}, {1, 2, false}, {2, 3, true}, {5, 6, false}};
    QList<qint32> ids;
    for (const Caso& c : casos)
        ids << insereVenda(u"V"_s + c.antes.toString(), c.antes);

    processaVendasEmParalelo();

    // One accumulate line per sale left untaken, five in all.
    EXPECT_EQ(log.linhas().filter(u"Acumulando tentativas ..."_s).size(), std::size(casos));
    for (const QString& serie : {u"900000001"_s, u"900000002"_s, u"900000003"_s})
        EXPECT_EQ(linhasDe(serie).filter(u"ocupado ..."_s).size(), 1) << serie.toStdString();
    for (qsizetype i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(casos[i].antes.toString().toStdString());
        const QVariantMap linha = cupom(ids[i]);
        EXPECT_EQ(linha.value(u"TENTATIVAS"_s), casos[i].depois);
        EXPECT_EQ(linha.value(u"STATUS_PROCESSAMENTO"_s), casos[i].desistida ? u"P"_s : u"A"_s);
        if (casos[i].desistida) {
            EXPECT_EQ(linha.value(u"MENSAGEM"_s), u"QTDE DE TENTATIVAS ATINGIDAS"_s);
        }
    }
    // No claim is left in progress after the sales were handed back.
    EXPECT_TRUE(emAndamento().isEmpty());
}

TEST_F(PoolDeAparelhos, TheLinesOfASaleComeTogetherUnderItsDevicesSerialNumber)
{
    // Three devices slowed by 15 ms and fifteen sales, so several workers write to the log while
    // their sales overlap.
    for (const QString& serie : {u"900000001"_s, u"900000002"_s, u"900000003"_s})
        registraAparelho(serie, 0, comLatencia(15));
    const QList<qint32> vendas = insereVendas(15);

    processaVendasEmParalelo();
    esperaUmCupomPorVenda(vendas);

    const QList<LogGravado::Linha> registro = log.registro();
    // Entry 0 is not checked; from the second entry on, no write may have emptied the log, which
    // the message ties to a worker.
    for (qsizetype i = 1; i < registro.size(); ++i)
        EXPECT_FALSE(registro.at(i).esvaziou) << "a worker emptied the log";
    const QStringList linhas = log.linhas();
    // Four lines at least: the two opening lines, one worker line and the closing line.
    ASSERT_GE(linhas.size(), 4);
    EXPECT_EQ(linhas.mid(0, 2), (QStringList{u"Carregando Aparelhos SAT ..."_s,
                                             u"Carregando Fila de Cupons de Venda ..."_s}));
    EXPECT_EQ(linhas.last(), u"Finalizando monitoramento de Vendas ..."_s);

    static const QRegularExpression deUmAparelho(u"^(\\[9000000\\d\\d\\] )(.*)$"_s);
    QStringList autorizadas;
    // The worker lines lie between the two opening lines and the closing line, so the first two
    // and the last are dropped.
    const QStringList dosTrabalhadores = linhas.mid(2, linhas.size() - 3);
    for (qsizetype i = 0; i < dosTrabalhadores.size(); ++i) {
        const QRegularExpressionMatch linha = deUmAparelho.match(dosTrabalhadores.at(i));
        // Every middle line must carry a device prefix; the assertion stops at the first one that
        // does not.
        ASSERT_TRUE(linha.hasMatch()) << dosTrabalhadores.at(i).toStdString();
        if (!linha.captured(2).startsWith(u"Autorizando Venda "_s))
            continue;
        autorizadas << linha.captured(2);
        const QString prefixo = linha.captured(1);
        // An authorising line needs a neighbour on each side; configure, authorise and write must
        // be adjacent under one prefix, which shows no other worker's line came between them.
        ASSERT_TRUE(i > 0 && i + 1 < dosTrabalhadores.size());
        EXPECT_EQ(dosTrabalhadores.at(i - 1), prefixo + u"Configurando Aparelho SAT ..."_s);
        EXPECT_EQ(dosTrabalhadores.at(i + 1), prefixo + u"Gravando dados ..."_s);
    }
    // Workers finish in any order, so the list is sorted; sorting as text works because 101 to 115
    // all have three digits.
    autorizadas.sort();
    QStringList esperadas;
    for (int i = 0; i < vendas.size(); ++i)
        esperadas << u"Autorizando Venda %1 ..."_s.arg(101 + i);
    EXPECT_EQ(autorizadas, esperadas);
}

TEST_F(PoolDeAparelhos, AStopRequestEndsThePassAfterTheSaleInHand)
{
    // A single device and three sales, so the sales are served one after another.
    registraAparelho(u"900000001"_s);
    const QList<qint32> vendas = insereVendas(3);
    // The hook requests the stop whenever "Gravando dados ..." is written, which first happens
    // while the first sale is in hand.
    log.aoEscrever([](const QString& aTexto) {
        if (aTexto.contains(u"Gravando dados ..."_s))
            InterrupcaoDosPasses::pede();
    });

    processaVendasEmParalelo();
    // Clears the request so that it does not carry into later tests.
    InterrupcaoDosPasses::cancela();

    // The sale in hand when the stop came is still finished.
    EXPECT_EQ(cupom(vendas[0]).value(u"STATUS_CUPOM"_s), u"F"_s);
    for (const qint32 venda : vendas.mid(1)) {
        EXPECT_EQ(cupom(venda).value(u"STATUS_PROCESSAMENTO"_s), u"A"_s);
        // The sales after it stay A and their attempts stay null: a stop counts no attempt.
        EXPECT_EQ(tentativas(venda), QVariant()) << "a sale left by a stop counted an attempt";
    }
    EXPECT_EQ(log.linhas().filter(u"Acumulando tentativas ..."_s), QStringList());
    EXPECT_EQ(log.linhas().last(), u"Finalizando monitoramento de Vendas ..."_s);
    EXPECT_TRUE(emAndamento().isEmpty());
}

// Whoever uses a device holds its lock: each of them, finding it held by another process,
// leaves the device alone with a line, and uses it once the other process is gone.
enum class Uso { VendasEmSequencia, VendasEmParalelo, Cancelamentos, TesteDeAparelhos };

// Test parameter: the name, which pass or run to use, and the busy line that use must write once.
struct CasoTravado {
    const char* nome;
    Uso uso;
    // The line of the device in use, as this user writes it.
    const char* linha;
};

void PrintTo(const CasoTravado& aCaso, std::ostream* aSaida)
{
    *aSaida << aCaso.nome;
}

class DispositivoTravado : public PoolDeAparelhos, public ::testing::WithParamInterface<CasoTravado>
{
protected:
    // Runs one pass or run of the kind the parameter names.
    void usa()
    {
        switch (GetParam().uso) {
        case Uso::VendasEmSequencia:
            processaVendas();
            break;
        case Uso::VendasEmParalelo:
            processaVendasEmParalelo();
            break;
        case Uso::Cancelamentos:
            processaCancelamentos();
            break;
        case Uso::TesteDeAparelhos:
            testaAparelhos();
            break;
        }
    }

    // True for both sales passes, the only uses whose sale is expected to go to the other device.
    bool vendas() const
    {
        return GetParam().uso == Uso::VendasEmSequencia || GetParam().uso == Uso::VendasEmParalelo;
    }
};

// The expected line differs per use: the parallel pass puts "[serial] " in front, and the device
// test run uses its own wording, ending in two dots.
const CasoTravado kUsos[] = {
    {"SequentialSalesPass", Uso::VendasEmSequencia,
     "Aparelho Série 900000001 em uso por outro processo ..."},
    {"ParallelSalesPass", Uso::VendasEmParalelo,
     "[900000001] Aparelho Série 900000001 em uso por outro processo ..."},
    {"CancellationPass", Uso::Cancelamentos,
     "Aparelho Série 900000001 em uso por outro processo ..."},
    {"DeviceTestRun", Uso::TesteDeAparelhos,
     "Aparelho [Série: 900000001] em uso por outro processo .."},
};

TEST_P(DispositivoTravado, IsLeftAloneWhileAnotherProcessHoldsItsLock)
{
    // Two devices, a cancellation of a coupon authorised directly on the locked device and
    // assigned to it, and a sale for the pool.
    DispositivoEmulado& travado = registraAparelho(u"900000001"_s, 0);
    registraAparelho(u"900000002"_s, 1);
    const qint32 cancelamento =
        insereCancelamento(u"201"_s, autorizaDireto(u"900000001"_s), u"900000001"_s);
    const qint32 venda = insereVenda(u"202"_s);
    // Cleared after the setup so that the authorisation's own calls do not appear in the checks
    // below.
    travado.apagaLog();
    // A snapshot of the cancellation row, compared whole after the pass.
    const QVariantMap cancelamentoAntes = cupom(cancelamento);

    {
        // The helper takes the device's lock file; TRAVADO means it holds it, and any other answer
        // stops the test.
        ProcessoComTrava outro(base.arquivo(u"APARELHO_900000001.LOCK"_s));
        ASSERT_EQ(outro.resposta(), u"TRAVADO"_s);
        usa();
        // Matched as a substring and counted: exactly one busy line per use, printed with the
        // whole log on failure.
        EXPECT_EQ(log.linhas().filter(QString::fromUtf8(GetParam().linha)).size(), 1)
            << log.linhas().join(u'\n').toStdString();
        // The locked device's own log stays empty: no call reached it.
        EXPECT_EQ(travado.linhasDoLog(), QStringList()) << "a locked device was called";
        EXPECT_EQ(cupom(cancelamento), cancelamentoAntes);
        if (vendas()) {
            // In the sales passes the sale is issued by the other device.
            EXPECT_EQ(cupom(venda).value(u"NUMERO_SERIE_SAT"_s).toString(), u"900000002"_s);
        }
    }

    // The lock went with the other process, and each use lets it go when it ends.
    log.zera();
    // The helper was killed at the end of the block above, so the lock is free for this run.
    insereVenda(u"203"_s);
    usa();
    EXPECT_NE(travado.linhasDoLog(), QStringList());
    EXPECT_EQ(log.linhas().filter(u"em uso por outro processo"_s), QStringList());
    // A new helper takes the lock, so the use released it when it ended.
    ProcessoComTrava depois(base.arquivo(u"APARELHO_900000001.LOCK"_s));
    EXPECT_EQ(depois.resposta(), u"TRAVADO"_s);
}

// Each case runs under its nome, such as SequentialSalesPass.
INSTANTIATE_TEST_SUITE_P(Usos, DispositivoTravado, ::testing::ValuesIn(kUsos),
                         [](const auto& info) { return std::string(info.param.nome); });

} // namespace
