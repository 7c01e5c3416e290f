// A monitor given its own devices (APARELHOS) prepares, tests, sends to and recovers only those;
// the rest of the registry belongs to other monitors of the same database.
#include "data/AparelhosDoMonitor.h"

#include "AmbientePasses.h"
#include "config/HelperIni.h"

using namespace Qt::StringLiterals;

namespace
{

// Writes the monitor's device list to the APARELHOS key, on top of the registry, database and
// emulated devices that ComAparelhos provides.
class ComListaDeAparelhos : public ComAparelhos
{
protected:
    static void limitaA(const QString& aLista)
    {
        // The text is stored exactly as given. Each call replaces the earlier list, which is how
        // the third test moves a device from one monitor to the other.
        THelperIni::doGravaString(ChavesIni::kSecaoConfiguracao, u"APARELHOS"_s, aLista);
    }
};

TEST_F(ComListaDeAparelhos, TheListIsReadWithAnySeparatorAndEmptyMeansEveryDevice)
{
    // Blank or whitespace-only text gives an empty list, which means every device. Commas,
    // semicolons, spaces and tabs all separate items, empty items are dropped, and a repeated
    // serial is kept once, so "900000001, ,900000001" gives one entry.
    const std::vector<std::pair<QString, QStringList>> casos = {
        {u""_s, {}},
        {u"   "_s, {}},
        {u" 900000001 "_s, {u"900000001"_s}},
        {u"900000001,900000002;900000003 \t900000004"_s,
         {u"900000001"_s, u"900000002"_s, u"900000003"_s, u"900000004"_s}},
        {u"900000001, ,900000001"_s, {u"900000001"_s}},
    };
    for (const auto& [texto, esperada] : casos) {
        SCOPED_TRACE(texto.toStdString());
        limitaA(texto);
        EXPECT_EQ(AparelhosDoMonitor::le(), esperada);
    }
}

TEST_F(ComListaDeAparelhos, SalesAndTheDeviceTestGoOnlyToTheListedDevices)
{
    // This device has the lowest usage of all (0) but is left off the list, so a choice by usage
    // over the whole registry would pick it.
    const DispositivoEmulado& alheio = registraAparelho(u"900000001"_s, 0);
    registraAparelho(u"900000002"_s, 5);
    registraAparelho(u"900000003"_s, 9);
    // The list names 3 before 2, yet both sales go to 900000002 (usage 5 against 9), so the order
    // of the list does not decide.
    limitaA(u"900000003; 900000002"_s);
    const qint32 primeira = insereVenda(u"101"_s);
    const qint32 segunda = insereVenda(u"102"_s);

    processaVendas();
    testaAparelhos();

    // The least used of its own devices, although another monitor's device is used less.
    EXPECT_EQ(cupom(primeira).value(u"NUMERO_SERIE_SAT"_s), 900000002);
    EXPECT_EQ(cupom(segunda).value(u"NUMERO_SERIE_SAT"_s), 900000002);
    EXPECT_EQ(alheio.linhasDoLog(), QStringList());
    EXPECT_EQ(log.linhas().filter(u"Aparelho [Série: "_s),
              (QStringList{u"Aparelho [Série: 900000002] livre .."_s,
                           u"Aparelho [Série: 900000003] livre .."_s}));
}

TEST_F(ComListaDeAparelhos, CancellationsAndClaimsOfAnotherMonitorsDeviceWaitForIt)
{
    const DispositivoEmulado& alheio = registraAparelho(u"900000001"_s);
    registraAparelho(u"900000002"_s);
    const qint32 venda = insereVenda(u"301"_s);
    // This sets up a claim in progress on the other monitor's device, from a session that was
    // authorised but not recorded, so only that device can answer for it.
    const qint32 sessao = autorizaSemGravar(u"900000001"_s);
    registraEmAndamento(venda, u"900000001"_s, sessao);
    const qint32 deOutro =
        insereCancelamento(u"401"_s, autorizaDireto(u"900000001"_s), u"900000001"_s);
    const qint32 meu = insereCancelamento(u"402"_s, autorizaDireto(u"900000002"_s), u"900000002"_s);
    alheio.apagaLog();
    limitaA(u"900000002"_s);

    processaVendas();
    processaCancelamentos();

    EXPECT_EQ(cupom(meu).value(u"STATUS_CUPOM"_s), u"F"_s);
    // The cancellation is left pending with a null attempt count. Waiting for its device is not
    // counted as an attempt, so the attempts rule cannot give it up.
    EXPECT_EQ(cupom(deOutro).value(u"STATUS_PROCESSAMENTO"_s), u"A"_s);
    EXPECT_EQ(tentativas(deOutro), QVariant());
    EXPECT_EQ(cupom(venda).value(u"STATUS_PROCESSAMENTO"_s), u"A"_s);
    EXPECT_EQ(emAndamento().size(), 1);
    EXPECT_EQ(alheio.linhasDoLog(), QStringList());

    // The monitor that drives that device finishes both.
    limitaA(u"900000001"_s);
    processaVendas();
    processaCancelamentos();

    EXPECT_EQ(cupom(venda).value(u"STATUS_CUPOM"_s), u"F"_s);
    EXPECT_EQ(cupom(venda).value(u"NUMERO_SESSAO"_s), sessao);
    EXPECT_EQ(cupom(deOutro).value(u"STATUS_CUPOM"_s), u"F"_s);
    EXPECT_TRUE(emAndamento().isEmpty());
    // Recovery took the result from the claimed session without sending the sale again.
    EXPECT_EQ(chamadas(alheio, u"EnviarDadosVenda"_s), 0);
}

} // namespace
