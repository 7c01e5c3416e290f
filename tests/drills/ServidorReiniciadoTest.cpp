// The Firebird server restarted in the middle of a run. It stops the shared server, so this
// program runs alone.
#include "Exercicio.h"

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

} // namespace
