// A device that takes several sales in one pass: each sale's end is written with the claim of the
// device's next one, the device is still set up and probed before every sale (while that claim
// commits), each sale reaches the device with the session its claim recorded, and a device that
// turns busy between two sales gives the second one back with its claim released.
#include "AmbientePasses.h"
#include "config/HelperIni.h"
#include "data/ChavesConexao.h"
#include "data/Comando.h"
#include "sat/modulo/ConfiguracaoAparelho.h"
#include "support/LogDoAparelho.h"

#include <QDate>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <future>
#include <thread>

using namespace Qt::StringLiterals;

namespace
{

ConfiguracaoEmulador deUmaSessao()
{
    ConfiguracaoEmulador c = ConfiguracaoEmulador::pronta();
    c.sessoesGuardadas = 1;
    return c;
}

// The session number each command aFuncao carried, in order, as the driver's log of the day
// records them.
QList<qint32> sessoesDasChamadas(const QString& aFuncao)
{
    static const QRegularExpression comando(u"^NumeroSessao: (\\d+) - Comando: (\\w+)"_s);
    QList<qint32> sessoes;
    for (const QString& entrada :
         entradasDoLog(ConfiguracaoAparelho::arquivoDeLog(QDate::currentDate()))) {
        const QRegularExpressionMatch m = comando.match(entrada);
        if (m.hasMatch() && m.captured(2) == aFuncao)
            sessoes << m.captured(1).toInt();
    }
    return sessoes;
}

class VendasEmSeguida : public ComAparelhos, public ::testing::WithParamInterface<bool>
{
protected:
    void processa() { GetParam() ? processaVendasEmParalelo() : processaVendas(); }

    // Runs the pass while another transaction holds aId's row locked (then rolled back, so that
    // the claim waiting for it goes on as if nothing happened); whether aAparelho took its
    // second probe within aMs of the pass's start, with the row still locked.
    bool sondadoComALinhaTravada(qint32 aId, const DispositivoEmulado& aAparelho, int aMs)
    {
        std::promise<void> travou;
        bool sondado = false;
        std::thread outraTransacao([&] {
            TConexao conexao;
            conexao.BeforeConnect = [](TConexao& c) {
                ChavesConexao::configuraPeloIni(c);
            };
            try {
                conexao.executa([&](TConexao::Trabalho& t) {
                    TComando(conexao, u"SELECT ID FROM TB_CUPOM WHERE ID = :ID WITH LOCK"_s)
                        .inteiro(u"ID"_s, aId)
                        .executaEm(t);
                    travou.set_value();
                    QElapsedTimer desde;
                    desde.start();
                    while (!sondado && desde.elapsed() < aMs) {
                        sondado = chamadas(aAparelho, u"ConsultarSAT"_s) >= 2;
                        QThread::msleep(20);
                    }
                    throw std::runtime_error("desfeita");
                });
            } catch (const std::runtime_error&) {
            }
        });
        travou.get_future().wait();
        processa();
        outraTransacao.join();
        return sondado;
    }

    QSet<qint32> sessoesReservadas(const QString& aSerie)
    {
        QSet<qint32> sessoes;
        for (const QVariantMap& linha : banco.consulta(
                 u"SELECT NUMERO_SESSAO FROM TB_SESSAO_APARELHO WHERE NUMERO_SERIE = '"_s + aSerie +
                 u"'"_s))
            sessoes.insert(linha.value(u"NUMERO_SESSAO"_s).toInt());
        return sessoes;
    }
};

using VendasEmSequencia = ComAparelhos;

TEST_P(VendasEmSeguida, EachSaleReachesTheDeviceWithTheSessionItsClaimRecorded)
{
    const DispositivoEmulado& aparelho = registraAparelho(u"900000001"_s, 0, deUmaSessao());
    QList<qint32> vendas;
    for (int i = 0; i < 4; ++i)
        vendas << insereVenda(QString::number(31 + i));

    processa();

    esperaUmCupomPorVenda(vendas);
    const QSet<qint32> reservadas = sessoesReservadas(u"900000001"_s);
    const QList<qint32> enviadas = sessoesDasChamadas(u"EnviarDadosVenda"_s);
    const QList<qint32> sondagens = sessoesDasChamadas(u"ConsultarSAT"_s);
    ASSERT_EQ(enviadas.size(), 4);
    EXPECT_EQ(chamadas(aparelho, u"ConsultarSAT"_s), 4) << "a sale went without its probe";
    for (qsizetype i = 0; i < vendas.size(); ++i) {
        EXPECT_TRUE(reservadas.contains(enviadas.at(i)))
            << "sale " << i << " went with session " << enviadas.at(i) << ", never claimed";
        EXPECT_FALSE(sondagens.contains(enviadas.at(i)))
            << "a probe used the session claimed for a sale";
        EXPECT_EQ(cupom(vendas.at(i)).value(u"NUMERO_SESSAO"_s), enviadas.at(i));
        EXPECT_EQ(tentativas(vendas.at(i)), 1);
    }
    EXPECT_TRUE(emAndamento().isEmpty());
}

// The next sale's row is held locked by another transaction, so that the claim written with the
// first sale's end waits for it; the device must meanwhile have been asked whether it is free.
TEST_P(VendasEmSeguida, TheNextSalesProbeIsAskedWhileItsClaimWaitsForTheDatabase)
{
    const DispositivoEmulado& aparelho = registraAparelho(u"900000001"_s, 0);
    const qint32 primeira = insereVenda(u"51"_s);
    const qint32 segunda = insereVenda(u"52"_s);

    EXPECT_TRUE(sondadoComALinhaTravada(segunda, aparelho, 6000))
        << "the probe of the second sale waited for its claim's commit";

    esperaUmCupomPorVenda({primeira, segunda});
    EXPECT_EQ(chamadas(aparelho, u"ConsultarSAT"_s), 2);
    EXPECT_EQ(chamadas(aparelho, u"EnviarDadosVenda"_s), 2);
    EXPECT_EQ(cupom(segunda).value(u"STATUS_CUPOM"_s), u"F"_s);
    EXPECT_EQ(tentativas(segunda), 1);
    EXPECT_TRUE(emAndamento().isEmpty());
}

// A call may start only on a lease renewed within half its validity: after a first sale longer
// than that, the next claim renews the lease before the device is asked anything.
TEST_P(VendasEmSeguida, AfterASaleLongerThanHalfTheLeaseTheClaimRenewsItBeforeTheProbe)
{
    THelperIni::doGravaString(ChavesIni::kSecaoConfiguracao, u"POSSE_APARELHO"_s, u"1"_s);
    ConfiguracaoEmulador lento = ConfiguracaoEmulador::pronta();
    lento.latenciaMs = 700;
    const DispositivoEmulado& aparelho = registraAparelho(u"900000001"_s, 0, lento);
    const qint32 primeira = insereVenda(u"53"_s);
    const qint32 segunda = insereVenda(u"54"_s);

    // The first sale's two commands take 1.4 s, the second probe 0.7 s more.
    EXPECT_FALSE(sondadoComALinhaTravada(segunda, aparelho, 3500))
        << "the device was asked on a lease renewed too long ago";

    esperaUmCupomPorVenda({primeira, segunda});
    EXPECT_EQ(chamadas(aparelho, u"EnviarDadosVenda"_s), 2);
    EXPECT_EQ(cupom(segunda).value(u"STATUS_CUPOM"_s), u"F"_s);
    EXPECT_TRUE(emAndamento().isEmpty());
}

// In sequence, so that the second sale is offered to the first device before the other.
TEST_F(VendasEmSequencia, ADeviceBusyAfterItsNextSaleWasClaimedGivesTheSaleBackUnsent)
{
    const DispositivoEmulado& primeiro = registraAparelho(u"900000001"_s, 0);
    const DispositivoEmulado& segundo = registraAparelho(u"900000002"_s, 5);
    const qint32 primeira = insereVenda(u"41"_s);
    const qint32 segunda = insereVenda(u"42"_s);
    bool ocupou = false;
    log.aoEscrever([&](const QString& aTexto) {
        if (!ocupou && aTexto.contains(u"Gravando dados ..."_s)) {
            ocupou = true;
            ConfiguracaoEmulador c = ConfiguracaoEmulador::pronta();
            c.numeroSerie = u"900000001"_s;
            c.ocupado = true;
            primeiro.altera(c);
        }
    });

    processaVendas();

    esperaUmCupomPorVenda({primeira, segunda});
    EXPECT_EQ(cupom(primeira).value(u"NUMERO_SERIE_SAT"_s), 900000001);
    EXPECT_EQ(cupom(segunda).value(u"NUMERO_SERIE_SAT"_s), 900000002);
    EXPECT_EQ(chamadas(primeiro, u"EnviarDadosVenda"_s), 1);
    EXPECT_EQ(chamadas(segundo, u"EnviarDadosVenda"_s), 1);
    EXPECT_EQ(tentativas(segunda), 1) << "the sale given back counted an attempt";
    EXPECT_TRUE(emAndamento().isEmpty());
    EXPECT_EQ(log.linhas().filter(u"Aparelho Série 900000001 ocupado ..."_s).size(), 1)
        << log.linhas().join(u'\n').toStdString();
}

// A sale queued while the device works on the pass's last one is taken in the same pass, its
// claim written with that sale's end; the pass stops taking new ones after one interval.
TEST_P(VendasEmSeguida, SalesQueuedDuringThePassJoinItForOneInterval)
{
    THelperIni::doGravaInteger(ChavesIni::kSecaoConfiguracao, ChavesIni::kIntervaloMonitoramento,
                               1);
    ConfiguracaoEmulador devagar = ConfiguracaoEmulador::pronta();
    devagar.latenciaMs = 150;
    const DispositivoEmulado& aparelho = registraAparelho(u"900000001"_s, 0, devagar);
    QList<qint32> vendas{insereVenda(u"61"_s)};
    // Each sale's answer brings the next one, as a busy shop does.
    log.aoEscrever([&](const QString& aTexto) {
        if (aTexto.contains(u"Gravando dados ..."_s))
            vendas << insereVenda(QString::number(61 + vendas.size()));
    });

    processa();
    log.aoEscrever({});

    // A sale takes two commands of 150 ms: the second joins at once, and no sale joins after
    // the interval.
    ASSERT_GE(vendas.size(), 3);
    EXPECT_LE(vendas.size(), 6);
    for (qsizetype i = 0; i + 1 < vendas.size(); ++i) {
        EXPECT_EQ(cupom(vendas.at(i)).value(u"STATUS_CUPOM"_s), u"F"_s) << "sale " << i;
        EXPECT_EQ(tentativas(vendas.at(i)), 1) << "sale " << i;
    }
    EXPECT_EQ(cupom(vendas.last()).value(u"STATUS_PROCESSAMENTO"_s), u"A"_s)
        << "the pass went on past its interval";
    EXPECT_EQ(chamadas(aparelho, u"EnviarDadosVenda"_s), vendas.size() - 1);
    EXPECT_TRUE(emAndamento().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Modos, VendasEmSeguida, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& aInfo) {
                             return aInfo.param ? std::string("Parallel")
                                                : std::string("Sequential");
                         });

} // namespace
