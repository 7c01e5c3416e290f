// Drills with each device's library in a host process, and with monitors that each drive their
// own devices of one shared database.
#include "Exercicio.h"
#include "config/HelperIni.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSet>
#include <QThread>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace
{

// A key of section CONFIGURACAO in another monitor's settings file.
void configuraEm(const QString& aArquivo, const QString& aChave, const QString& aValor)
{
    THelperIni::doGravaString(ChavesIni::kSecaoConfiguracao, aChave, aValor, aArquivo);
}

class ComHospedeiros : public Exercicio
{
protected:
    // Sales served by two devices, the first of which misbehaves once as aFalha says, through
    // hosts started from beside the service (the default place). The service must outlive the
    // fault and end every sale once.
    void exercita(const ConfiguracaoEmulador& aFalha, const QString& aLinhaDaFalha)
    {
        configura(ChavesIni::kIsolarAparelhos, u"1"_s);
        registraAparelho(u"900000001"_s, 0, aFalha);
        registraAparelho(u"900000002"_s, 0);
        const QList<qint32> vendas = insereVendas(6);

        auto servico = terminaTudo(vendas, 45000);

        EXPECT_TRUE(servico->rodando()) << servico->relato().toStdString();
        esperaUmCupomPorVenda(vendas);
        EXPECT_EQ(servico->saida().filter(aLinhaDaFalha).size(), 1)
            << servico->relato().toStdString();
        EXPECT_TRUE(servico->encerra(30000));
    }
};

TEST_F(ComHospedeiros, ALibraryCrashMidSaleLeavesTheServiceRunningAndTheSaleEndsOnce)
{
    ConfiguracaoEmulador falha = ConfiguracaoEmulador::pronta();
    falha.falharAposEmitir = 1;
    exercita(falha, u"O processo do Aparelho Série 900000001 terminou durante EnviarDadosVenda "
                    "(sinal 11)"_s);
}

TEST_F(ComHospedeiros, ALibraryThatHangsPastTheTimeLimitIsEndedAndItsSaleEndsOnce)
{
    configura(ChavesIni::kTempoLimiteAparelho, u"2"_s);
    ConfiguracaoEmulador trava = ConfiguracaoEmulador::pronta();
    trava.travarAposEmitir = 1;
    trava.travarPorS = 120;
    exercita(trava, u"O Aparelho Série 900000001 não respondeu a EnviarDadosVenda em 2 segundos; "
                    "o processo do aparelho foi encerrado"_s);
}

// The unit's stop and Ctrl-C signal every process of the service, its hosts too: the host in
// the middle of a sale goes on with it, and the service stores that coupon before it ends.
TEST_F(ComHospedeiros, AStopSignalledToTheHostsTooStoresTheCouponInHand)
{
    configura(ChavesIni::kIsolarAparelhos, u"1"_s);
    ConfiguracaoEmulador lento = ConfiguracaoEmulador::pronta();
    lento.latenciaMs = 1500;
    registraAparelho(u"900000001"_s, 0, lento);
    const QList<qint32> vendas = insereVendas(4);
    auto servico = inicia();
    ASSERT_TRUE(servico->esperaAte(
        [&] { return !servico->saida().filter(u"Autorizando Venda "_s).isEmpty(); }, 30000))
        << servico->relato().toStdString();

    ASSERT_TRUE(servico->encerraComOsFilhos(30000)) << servico->relato().toStdString();

    EXPECT_EQ(servico->comoTerminou(), QProcess::NormalExit);
    EXPECT_TRUE(servico->saida().filter(u"sinal 15"_s).isEmpty())
        << servico->relato().toStdString();
    EXPECT_GE(processadas(vendas), 1) << "the sale in hand was stored";
    EXPECT_TRUE(banco.consulta(u"SELECT * FROM TB_CUPOM_EM_ANDAMENTO"_s).isEmpty());
    auto seguinte = terminaTudo(vendas);
    esperaUmCupomPorVenda(vendas);
}

// Whether the process is gone, or only waits to be collected by whoever adopted it.
bool terminou(qint64 aPid)
{
    QFile estado(u"/proc/%1/stat"_s.arg(aPid));
    if (!estado.open(QIODevice::ReadOnly))
        return true;
    const QByteArray linha = estado.readAll();
    return linha.mid(linha.lastIndexOf(')') + 2, 1) == "Z";
}

TEST_F(ComHospedeiros, AHostInTheMiddleOfACallEndsWhenItsServiceIsKilled)
{
    configura(ChavesIni::kIsolarAparelhos, u"1"_s);
    ConfiguracaoEmulador trava = ConfiguracaoEmulador::pronta();
    trava.travarAposEmitir = 1;
    trava.travarPorS = 120;
    registraAparelho(u"900000001"_s, 0, trava);
    insereVendas(1);
    auto servico = inicia();
    ASSERT_TRUE(servico->esperaAte(
        [&] { return !servico->saida().filter(u"Autorizando Venda "_s).isEmpty(); }, 30000))
        << servico->relato().toStdString();
    const QList<qint64> hospedeiros = servico->filhos();
    ASSERT_FALSE(hospedeiros.isEmpty());

    servico->mata();

    QDeadlineTimer prazo(10000);
    while (!prazo.hasExpired() && !std::all_of(hospedeiros.cbegin(), hospedeiros.cend(), terminou))
        QThread::msleep(50);
    for (const qint64 hospedeiro : hospedeiros)
        EXPECT_TRUE(terminou(hospedeiro)) << "host " << hospedeiro << " outlived its service";
}

// The least-used device's library crashes at every sale before the device keeps it; a second,
// healthy device has more authorisations. In process each crash ends the service, which is
// started again as a unit with Restart=on-failure would be; in hosts only the host dies. Either
// way the crashing device is set aside and the healthy one serves the queue. In process the first
// sale is in the crashing device's hands at both crashes: its claim then waits for the operator,
// as the device cannot be asked about it without risking a third crash.
class BibliotecaQueSempreFalha : public Exercicio, public ::testing::WithParamInterface<bool>
{
};

TEST_P(BibliotecaQueSempreFalha, TheDeviceIsSetAsideAndTheOtherServesTheQueue)
{
    const bool emHospedeiros = GetParam();
    configura(ChavesIni::kIsolarAparelhos, emHospedeiros ? u"1"_s : u"0"_s);
    configura(u"QUARENTENA_APARELHO"_s, u"2"_s);
    ConfiguracaoEmulador falha = ConfiguracaoEmulador::pronta();
    falha.falharAntesDeEmitir = 1000;
    const DispositivoEmulado& quebra = registraAparelho(u"900000001"_s, 0, falha);
    const DispositivoEmulado& bom = registraAparelho(u"900000002"_s, 0);
    banco.executa(u"UPDATE TB_APARELHO_SAT SET AUTORIZACOES = 50 WHERE NUMERO_SERIE = "
                  "'900000002'"_s);
    const QList<qint32> vendas = insereVendas(4);
    const QList<qint32> servidas = emHospedeiros ? vendas : vendas.mid(1);
    const QString bloqueio = u"A biblioteca do Aparelho Série 900000001 falhou 2 vezes com a "
                             "Venda 1001"_s;

    int inicios = 0;
    std::unique_ptr<ServicoEmExercicio> servico;
    QStringList saidas;
    const QDeadlineTimer prazo(60000);
    const auto pronto = [&] {
        return processadas(servidas) == servidas.size() &&
               (emHospedeiros || servico->saida().filter(bloqueio).size() >= 2);
    };
    while (!prazo.hasExpired()) {
        if (servico)
            saidas << servico->saida();
        servico = inicia();
        ++inicios;
        if (servico->esperaAte(pronto, static_cast<int>(prazo.remainingTime())))
            break;
    }
    saidas << servico->saida();

    if (emHospedeiros) {
        esperaUmCupomPorVenda(vendas);
    } else {
        QSet<QString> chaves;
        for (const qint32 id : servidas) {
            const QVariantMap linha = banco.cupom(id);
            EXPECT_EQ(linha.value(u"STATUS_CUPOM"_s), u"F"_s) << id;
            chaves.insert(linha.value(u"CHAVE"_s).toString());
        }
        EXPECT_EQ(chaves.size(), servidas.size()) << "two sales hold the same coupon";
    }
    EXPECT_EQ(cuponsEmitidos(bom), servidas.size());
    EXPECT_EQ(cuponsEmitidos(quebra), 0);
    EXPECT_TRUE(servico->rodando()) << servico->relato().toStdString();
    // In process the service dies with each crash, and a sale is sent to the crashing device at
    // most twice; in hosts it never dies.
    EXPECT_EQ(inicios, emHospedeiros ? 1 : 3) << saidas.join(u'\n').toStdString();
    EXPECT_LE(chamadas(quebra, u"EnviarDadosVenda"_s), 2);
    if (!emHospedeiros) {
        EXPECT_EQ(banco.cupom(vendas.first()).value(u"STATUS_PROCESSAMENTO"_s), u"A"_s);
        EXPECT_EQ(banco.consulta(u"SELECT * FROM TB_CUPOM_EM_ANDAMENTO"_s).size(), 1);
    }
    EXPECT_FALSE(saidas.filter(u"fica em quarentena"_s).isEmpty())
        << saidas.join(u'\n').toStdString();
    for (const QString& linha : saidas)
        EXPECT_FALSE(linha.endsWith(u": "_s)) << linha.toStdString();
    EXPECT_TRUE(servico->encerra(30000));
}

INSTANTIATE_TEST_SUITE_P(Modos, BibliotecaQueSempreFalha, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& aInfo) {
                             return aInfo.param ? std::string("InHosts") : std::string("InProcess");
                         });

// Two monitors, as on two computers: each its own working folder (settings), base folder and
// devices, one database. One is killed in the middle of the queue and started again.
TEST_F(Exercicio, TwoMonitorsDrivingTheirOwnDevicesSurviveTheKillOfOne)
{
    const QStringList deA = {u"900000001"_s, u"900000002"_s};
    const QStringList deB = {u"900000003"_s, u"900000004"_s};
    for (const QString& serie : deA + deB)
        registraAparelho(serie, 0);
    const QList<qint32> vendas = insereVendas(300);

    PastaDeTeste trabalhoB;
    PastaDeTeste baseB;
    const QString configB = trabalhoB.arquivo(u"Config.ini"_s);
    ASSERT_TRUE(QFile::copy(trabalho.configIni(), configB));
    configura(ChavesIni::kAparelhos, deA.join(u", "_s));
    configuraEm(configB, ChavesIni::kAparelhos, deB.join(u" "_s));

    auto a = inicia();
    auto b = std::make_unique<ServicoEmExercicio>(trabalhoB.caminho(), baseB.caminho());
    QStringList saidaB;
    ASSERT_TRUE(a->esperaAte(
        [&] {
            b->aguarda(0);
            return processadas(vendas) >= vendas.size() / 3;
        },
        60000))
        << a->relato().toStdString() << b->relato().toStdString();
    b->mata();
    saidaB << b->saida();
    a->aguarda(500);
    b = std::make_unique<ServicoEmExercicio>(trabalhoB.caminho(), baseB.caminho());
    ASSERT_TRUE(a->esperaAte(
        [&] {
            b->aguarda(0);
            return processadas(vendas) == vendas.size();
        },
        90000))
        << a->relato().toStdString() << b->relato().toStdString();
    saidaB << b->saida();

    esperaUmCupomPorVenda(vendas);
    EXPECT_TRUE(a->rodando());
    EXPECT_TRUE(b->rodando());
    for (const QString& serie : deB)
        EXPECT_TRUE(a->saida().filter(serie).isEmpty())
            << "monitor A reached " << serie.toStdString();
    for (const QString& serie : deA)
        EXPECT_TRUE(saidaB.filter(serie).isEmpty()) << "monitor B reached " << serie.toStdString();
    // A pass keeps to its first free device, so whether a monitor's second device is used at all
    // depends on timing; each monitor must have served part of the queue.
    const auto porAparelho =
        banco.consulta(u"SELECT DISTINCT NUMERO_SERIE_SAT AS S FROM TB_CUPOM"_s);
    QStringList usados;
    for (const auto& linha : porAparelho)
        usados << linha.value(u"S"_s).toString();
    EXPECT_TRUE(std::ranges::any_of(deA, [&](const QString& s) { return usados.contains(s); }))
        << usados.join(u' ').toStdString();
    EXPECT_TRUE(std::ranges::any_of(deB, [&](const QString& s) { return usados.contains(s); }))
        << usados.join(u' ').toStdString();
}

// Two monitors share the queue, each driving a device that cannot serve it (one always busy, one
// whose library crashes before every sale, in its host) and a healthy one: the healthy devices
// end every sale once, the others issue nothing, and both monitors keep running.
TEST_F(Exercicio, TwoMonitorsWithABusyAndABrokenDeviceStillEndEverySaleOnce)
{
    configura(ChavesIni::kIsolarAparelhos, u"1"_s);
    ConfiguracaoEmulador ocupado = ConfiguracaoEmulador::pronta();
    ocupado.ocupado = true;
    ConfiguracaoEmulador quebrado = ConfiguracaoEmulador::pronta();
    quebrado.falharAntesDeEmitir = 1000;
    const DispositivoEmulado& aparelhoOcupado = registraAparelho(u"900000001"_s, 0, ocupado);
    // Slow enough that the second monitor gets its share of the queue.
    registraAparelho(u"900000002"_s, 300);
    const DispositivoEmulado& aparelhoQuebrado = registraAparelho(u"900000003"_s, 0, quebrado);
    registraAparelho(u"900000004"_s, 0);
    const QList<qint32> vendas = insereVendas(30);

    PastaDeTeste trabalhoB;
    PastaDeTeste baseB;
    const QString configB = trabalhoB.arquivo(u"Config.ini"_s);
    ASSERT_TRUE(QFile::copy(trabalho.configIni(), configB));
    configura(ChavesIni::kAparelhos, u"900000001, 900000002"_s);
    configuraEm(configB, ChavesIni::kAparelhos, u"900000003, 900000004"_s);

    auto a = inicia();
    ServicoEmExercicio b(trabalhoB.caminho(), baseB.caminho());
    ASSERT_TRUE(a->esperaAte(
        [&] {
            b.aguarda(0);
            return processadas(vendas) == vendas.size();
        },
        90000))
        << a->relato().toStdString() << b.relato().toStdString();

    b.aguarda(200);

    esperaUmCupomPorVenda(vendas);
    EXPECT_EQ(cuponsEmitidos(aparelhoOcupado), 0);
    EXPECT_EQ(cuponsEmitidos(aparelhoQuebrado), 0);
    EXPECT_FALSE(b.saida().filter(u"terminou durante EnviarDadosVenda"_s).isEmpty())
        << "the broken library was called and crashed in its host\n"
        << b.relato().toStdString();
    EXPECT_TRUE(a->rodando());
    EXPECT_TRUE(b.rodando());
}

} // namespace
