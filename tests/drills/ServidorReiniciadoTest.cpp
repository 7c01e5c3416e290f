// The Firebird server restarted in the middle of a run. It stops the shared server, so this
// program runs alone.
#include "Exercicio.h"
#include "config/HelperIni.h"

#include <QProcess>

using namespace Qt::StringLiterals;

namespace
{

void reiniciaServidor()
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(u"" VORANTIS_SOURCE_DIR "/scripts/firebird-server"_s, {u"restart"_s});
    if (!script.waitForFinished(120000) || script.exitCode() != 0)
        throw std::runtime_error("firebird-server restart failed: " +
                                 script.readAll().toStdString());
}

TEST_F(Exercicio, AServerRestartedMidRunCostsNoCoupon)
{
    registraAparelho(u"900000001"_s, 80);
    registraAparelho(u"900000002"_s, 80);
    const QList<qint32> vendas = insereVendas(30);
    auto servico = inicia();
    ASSERT_TRUE(servico->esperaAte([&] { return processadas(vendas) >= 5; }, 60000))
        << servico->relato().toStdString();

    reiniciaServidor();
    ASSERT_TRUE(servico->esperaAte([&] { return processadas(vendas) == vendas.size(); }, 90000))
        << servico->relato().toStdString();

    EXPECT_TRUE(servico->rodando());
    esperaUmCupomPorVenda(vendas);
    EXPECT_TRUE(servico->encerra(30000));
}

// Two monitors with base folders of their own both list every device. Each device is driven by
// one of them at a time through connection cuts and a server restart, which the owner outlives
// by its lease; when the owner is killed, the other takes its devices over once their leases have
// run out and recovers what the dead one left in flight.
TEST_F(Exercicio, TwoMonitorsListingTheSameDevicesThroughCutsARestartAndAKillIssueEachSaleOnce)
{
    // Leases that run out in seconds (2 s of validity, calls of at most 3 s, and the margin).
    THelperIni::doGravaString(ChavesIni::kSecaoConfiguracao, u"POSSE_APARELHO"_s, u"2"_s);
    THelperIni::doGravaString(ChavesIni::kSecaoConfiguracao, ChavesIni::kTempoLimiteAparelho,
                              u"3"_s);
    registraAparelho(u"900000001"_s, 150);
    registraAparelho(u"900000002"_s, 150);
    const QList<qint32> vendas = insereVendas(40);
    PastaDeTeste outraBase;
    auto primeiro = inicia();
    ASSERT_TRUE(primeiro->esperaAte([&] { return processadas(vendas) >= 3; }, 60000))
        << primeiro->relato().toStdString();
    ServicoEmExercicio segundo(trabalho.caminho(), outraBase.caminho());
    const auto ambos = [&](int aMs) {
        primeiro->aguarda(aMs / 2);
        segundo.aguarda(aMs / 2);
    };

    QRandomGenerator sorteio(QRandomGenerator::global()->generate());
    for (int corte = 0; corte < 4; ++corte) {
        ambos(200 + sorteio.bounded(600));
        banco.executa(u"DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                      "AND MON$REMOTE_PROCESS CONTAINING 'vorantisd'"_s);
    }
    reiniciaServidor();
    const int antesDaMorte = processadas(vendas) + 3;
    ASSERT_TRUE(primeiro->esperaAte(
        [&] {
            segundo.aguarda(0);
            return processadas(vendas) >= qMin(antesDaMorte, static_cast<int>(vendas.size()));
        },
        60000))
        << primeiro->relato().toStdString() << segundo.relato().toStdString();
    primeiro->mata();
    ASSERT_TRUE(segundo.esperaAte([&] { return processadas(vendas) == vendas.size(); }, 120000))
        << primeiro->relato().toStdString() << segundo.relato().toStdString();

    esperaUmCupomPorVenda(vendas);
    EXPECT_TRUE(segundo.rodando());
    EXPECT_FALSE(segundo.saida().filter(u"assumido por este monitor"_s).isEmpty())
        << "the first monitor held the devices until it died\n"
        << segundo.relato().toStdString();
    EXPECT_FALSE(segundo.saida().filter(u"é conduzido por outro monitor"_s).isEmpty())
        << "the second monitor stood by while the first one ran";
}

} // namespace
