#include "ServicoReal.h"
#include "config/HelperIni.h"
#include "support/AvisosDaFila.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <csignal>

using namespace Qt::StringLiterals;

namespace
{

using AvisosDaFila::kDesligados;
using AvisosDaFila::kLigados;
using AvisosDaFila::kSemGatilho;

// With an interval of a minute, only the database's announcement can bring a pass within
// seconds of an insert; without the trigger the service behaves as it always did.
class ServicoDespertado : public ServicoReal
{
protected:
    void SetUp() override
    {
        ServicoReal::SetUp();
        if (IsSkipped())
            return;
        THelperIni::doGravaString(ChavesIni::kSecaoConfiguracao, ChavesIni::kIntervaloMonitoramento,
                                  u"60"_s);
        registraAparelho(u"900000001"_s, 0, ConfiguracaoEmulador::pronta());
    }
};

TEST_F(ServicoDespertado, ASaleInsertedWhileTheServiceWaitsIsAuthorisedLongBeforeTheNextTick)
{
    Vorantisd servico(trabalho.caminho(), base.caminho());
    ASSERT_TRUE(aguardaEscuta(servico));
    // Each insert comes while the service waits, the last two while a pass runs.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const qint32 venda = insere(u"V"_s, QString::number(601 + i), vendaDeAmostra());
        ASSERT_TRUE(servico.esperaAte([&] { return processado(venda); }, 20000))
            << servico.saida().join(u'\n').toStdString();
        EXPECT_EQ(banco.cupom(venda).value(u"STATUS_CUPOM"_s), u"F"_s);
    }
    ASSERT_TRUE(servico.encerra(SIGTERM));
    EXPECT_EQ(servico.codigoDeSaida(), 0);
    EXPECT_EQ(servico.erros(), QStringList());
    EXPECT_EQ(servico.avisosDaFila(), QStringList{kLigados}) << "said once, not at every check";
}

TEST_F(ServicoDespertado, WithoutTheTriggerASaleWaitsForTheTickAsBefore)
{
    banco.executa(u"DROP TRIGGER TR_TB_CUPOM_AVISO"_s);
    Vorantisd servico(trabalho.caminho(), base.caminho());
    const qint32 venda = insere(u"V"_s, u"701"_s, vendaDeAmostra());

    EXPECT_FALSE(servico.esperaAte([&] { return processado(venda); }, 4000));
    EXPECT_EQ(servico.saida(), QStringList()) << "no pass before the first tick";
    EXPECT_EQ(servico.avisosDaFila(), QStringList{kSemGatilho}) << "and the operator told why";
    ASSERT_TRUE(servico.encerra(SIGTERM));
    EXPECT_EQ(servico.codigoDeSaida(), 0);
}

TEST_F(ServicoDespertado, AfterItsAttachmentsAreCutTheServiceRegistersAgainAndStillWakes)
{
    Vorantisd servico(trabalho.caminho(), base.caminho());
    ASSERT_TRUE(aguardaEscuta(servico));
    const qint32 primeira = insere(u"V"_s, u"801"_s, vendaDeAmostra());
    ASSERT_TRUE(servico.esperaAte([&] { return processado(primeira); }, 20000));

    banco.executa(u"DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"_s);
    // The break is noticed within a few seconds and said with the server's reason; a sale
    // inserted once the wake-up says it listens again is announced again.
    ASSERT_TRUE(servico.esperaAte([&] { return servico.avisosDaFila().size() >= 3; }, 20000))
        << servico.avisosDaFila().join(u'\n').toStdString();
    ASSERT_EQ(servico.avisosDaFila().size(), 3) << servico.avisosDaFila().join(u'\n').toStdString();
    EXPECT_EQ(servico.avisosDaFila().first(), kLigados);
    EXPECT_TRUE(kDesligados.match(servico.avisosDaFila().at(1)).hasMatch())
        << servico.avisosDaFila().at(1).toStdString();
    EXPECT_EQ(servico.avisosDaFila().last(), kLigados);
    const qint32 segunda = insere(u"V"_s, u"802"_s, vendaDeAmostra());
    EXPECT_TRUE(servico.esperaAte([&] { return processado(segunda); }, 20000))
        << servico.saida().join(u'\n').toStdString() << servico.erros().join(u'\n').toStdString();
    ASSERT_TRUE(servico.encerra(SIGTERM));
}

} // namespace
