// Drills with each device's library in a host process, and with monitors that each drive their
// own devices of one shared database.
#include "Exercicio.h"
#include "config/HelperIni.h"

#include <QFile>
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

} // namespace
