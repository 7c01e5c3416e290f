/*
 * Tests of the device check run, testaAparelhos. It empties the log once, then writes one line per
 * active device, free or busy. Inactive devices are never asked, and the sale and device rows stay
 * as they were. A device that cannot be loaded or probed ends the run at that device, so the
 * devices after it have no emulator log lines.
 */
#include "AmbientePasses.h"

#include <ostream>

using namespace Qt::StringLiterals;

namespace
{

class TesteDeAparelhos : public ComAparelhos
{
protected:
    // Sorting by ID keeps the before and after snapshots in the same order, so the equality check
    // compares row by row.
    QList<QVariantMap> linhasDosAparelhos()
    {
        return banco.consulta(u"SELECT * FROM TB_APARELHO_SAT ORDER BY ID"_s);
    }
};

TEST_F(TesteDeAparelhos, ListsEveryActiveDeviceLeastUsedFirstAndChangesNothing)
{
    // A ready emulator that reports itself busy, so that device's line ends in "ocupado" rather
    // than "livre".
    ConfiguracaoEmulador ocupado = ConfiguracaoEmulador::pronta();
    ocupado.ocupado = true;
    registraAparelho(u"900000005"_s, 5);
    registraAparelho(u"900000000"_s, 0);
    registraAparelho(u"900000002"_s, 2, ocupado);
    // Status "I" makes this device inactive, and its empty emulator log shows it was never asked.
    const DispositivoEmulado& inativo =
        registraAparelho(u"900000001"_s, 1, ConfiguracaoEmulador::pronta(), u"I"_s);
    const qint32 venda = insereVenda(u"151"_s);
    const QVariantMap vendaAntes = cupom(venda);
    const QList<QVariantMap> aparelhosAntes = linhasDosAparelhos();
    // A line written before the run that must not appear in log.visiveis(), which shows the run
    // empties the log before listing.
    log.doAdicionaLog(u"linha de antes"_s);

    testaAparelhos();

    EXPECT_EQ(log.visiveis(), (QStringList{u"Aparelho [Série: 900000000] livre .."_s,
                                           u"Aparelho [Série: 900000002] ocupado .."_s,
                                           u"Aparelho [Série: 900000005] livre .."_s}));
    // The log is emptied exactly once, not once per device.
    EXPECT_EQ(log.esvaziamentos(), 1);
    EXPECT_EQ(inativo.linhasDoLog(), QStringList());
    EXPECT_EQ(cupom(venda), vendaAntes);
    EXPECT_EQ(linhasDosAparelhos(), aparelhosAntes);
}

TEST_F(TesteDeAparelhos, WithoutActiveDevicesTheLogHoldsOnlyThatMessage)
{
    registraAparelho(u"900000001"_s, 0, ConfiguracaoEmulador::pronta(), u"I"_s);
    log.doAdicionaLog(u"linha de antes"_s);

    testaAparelhos();

    EXPECT_EQ(log.visiveis(), QStringList{u"Não existem aparelhos cadastrados e ativos !"_s});
}

// A device that cannot be prepared or asked stops the run there: its message, unchanged, is the
// last line, and the devices after it are not asked.
struct CasoDeFalha {
    const char* nome;
    // Chooses how estragaAparelho breaks the second device: with its library missing, or with a
    // library whose probe fails.
    bool semBiblioteca;
    // The lines the visible log must show right after the first device's "livre" line.
    QStringList linhasDaFalha;
};

void PrintTo(const CasoDeFalha& aCaso, std::ostream* aSaida)
{
    *aSaida << aCaso.nome;
}

class FalhaNoTeste : public TesteDeAparelhos, public ::testing::WithParamInterface<CasoDeFalha>
{
};

TEST_P(FalhaNoTeste, StopsAtTheFailingDevice)
{
    const CasoDeFalha caso = GetParam();
    registraAparelho(u"900000001"_s, 1);
    // Only the second device is broken; the first is asked normally and the third comes after it.
    DispositivoEmulado& falho = registraAparelho(u"900000002"_s, 2);
    autorizaDireto(u"900000002"_s);
    estragaAparelho(falho, caso.semBiblioteca);
    const DispositivoEmulado& terceiro = registraAparelho(u"900000003"_s, 3);

    testaAparelhos();

    EXPECT_TRUE(comecamCom(log.visiveis(), QStringList{u"Aparelho [Série: 900000001] livre .."_s} +
                                               caso.linhasDaFalha));
    // The third device has no log lines, which proves the run never reached it.
    EXPECT_EQ(terceiro.linhasDoLog(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, FalhaNoTeste,
    ::testing::Values(CasoDeFalha{"LibraryMissing", true, {u"Arquivo não encontrado: "_s}},
                      CasoDeFalha{"ProbeFails",
                                  false,
                                  {u"[VERIFICAÇÃO APARELHO SAT]: "_s,
                                   u"ERRO: SAT nao respondeu a sessao ["_s}}),
    [](const ::testing::TestParamInfo<CasoDeFalha>& aInfo) { return aInfo.param.nome; });

} // namespace
