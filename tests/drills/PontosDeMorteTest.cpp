// A sales pass killed again and again at step boundaries drawn at random, and then left to finish
// the queue: every sale ends "P" / "F" exactly once, with one coupon per sale. Passes run in
// sequence over two devices, in parallel over four, and as two monitors at once (each with its
// base folder, so each with its identity and its leases) over the same two; the devices keep the
// answer of one session only. The seed is printed; VORANTIS_SEMENTE repeats a run and
// VORANTIS_PONTOS_DE_MORTE asks for more kill points than the 200 of a test run.
#include "common/PontosDeMorte.h"

#include "Exercicio.h"

#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QThread>
#include <iostream>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace
{

const char* const kEtapas[] = {PontosDeMorte::kReservaGravada,   PontosDeMorte::kAntesDaChamada,
                               PontosDeMorte::kRespostaRecebida, PontosDeMorte::kAntesDoFim,
                               PontosDeMorte::kFimGravado,       PontosDeMorte::kFimEReserva,
                               PontosDeMorte::kSondaSobreposta};
constexpr int kQuantasEtapas = sizeof(kEtapas) / sizeof(kEtapas[0]);

struct Modo {
    const char* nome;
    int aparelhos;
    bool paralelo;
    int monitores;
};

void PrintTo(const Modo& aModo, std::ostream* aSaida)
{
    *aSaida << aModo.nome;
}

class PontosDeMorteTest : public Exercicio, public ::testing::WithParamInterface<Modo>
{
protected:
    // One pass of each monitor at once, each killed the aVezes-th time it reaches its aEtapas;
    // gives the step boundaries where one was killed.
    QStringList passe(const QStringList& aEtapas, const QList<int>& aVezes)
    {
        std::vector<std::unique_ptr<QProcess>> processos;
        for (qsizetype i = 0; i < aEtapas.size(); ++i) {
            auto& processo = processos.emplace_back(std::make_unique<QProcess>());
            processo->setWorkingDirectory(trabalho.caminho());
            processo->setProcessChannelMode(QProcess::MergedChannels);
            QStringList argumentos{bases.at(i)->caminho(), aEtapas.at(i),
                                   QString::number(aVezes.at(i))};
            if (GetParam().paralelo)
                argumentos << u"paralelo"_s;
            processo->start(QStringLiteral(VORANTIS_PASSE_INTERROMPIDO), argumentos);
        }
        QStringList mortas;
        for (qsizetype i = 0; i < aEtapas.size(); ++i) {
            QProcess& processo = *processos.at(static_cast<std::size_t>(i));
            EXPECT_TRUE(processo.waitForFinished(60000));
            const QByteArray saida = processo.readAll();
            if (processo.exitStatus() == QProcess::CrashExit)
                mortas << aEtapas.at(i);
            else
                EXPECT_EQ(processo.exitCode(), 0) << saida.toStdString();
        }
        return mortas;
    }
    QStringList passeSemMorte()
    {
        return passe(QStringList(GetParam().monitores, u"nenhuma"_s),
                     QList<int>(GetParam().monitores, 1));
    }

    qint32 conta(const QString& aSql) { return banco.consulta(aSql).first().value(u"N"_s).toInt(); }
    qint32 aguardando()
    {
        return conta(u"SELECT COUNT(*) AS N FROM TB_CUPOM WHERE STATUS_PROCESSAMENTO = 'A'"_s);
    }
    qint32 emAndamento() { return conta(u"SELECT COUNT(*) AS N FROM TB_CUPOM_EM_ANDAMENTO"_s); }

    // The first monitor's base folder is the drill's own.
    PastaDeTeste outraBase;
    QList<PastaDeTeste*> bases{&base, &outraBase};
};

TEST_P(PontosDeMorteTest, KillsAtRandomStepBoundariesNeitherDoubleNorLoseASale)
{
    const quint32 semente = qEnvironmentVariableIsSet("VORANTIS_SEMENTE")
                                ? qEnvironmentVariable("VORANTIS_SEMENTE").toUInt()
                                : QRandomGenerator::global()->generate();
    const int pontos = qEnvironmentVariableIsSet("VORANTIS_PONTOS_DE_MORTE")
                           ? qEnvironmentVariableIntValue("VORANTIS_PONTOS_DE_MORTE")
                           : 200;
    std::cout << "kill-point drill: seed " << semente << ", " << pontos << " kill points"
              << std::endl;
    RecordProperty("seed", std::to_string(semente));
    QRandomGenerator sorteio(semente);
    ConfiguracaoEmulador umaSessao = ConfiguracaoEmulador::pronta();
    umaSessao.sessoesGuardadas = 1;
    for (int i = 0; i < GetParam().aparelhos; ++i)
        registraAparelho(u"90000000%1"_s.arg(i + 1), 0, umaSessao);

    QList<qint32> vendas;
    QMap<QString, int> mortes;
    for (int ponto = 0; ponto < pontos; ponto += GetParam().monitores) {
        if (aguardando() < 3)
            vendas << insereVendas(6);
        QStringList etapas;
        QList<int> vezes;
        for (int monitor = 0; monitor < GetParam().monitores; ++monitor) {
            etapas << QString::fromLatin1(kEtapas[sorteio.bounded(kQuantasEtapas)]);
            vezes << 1 + static_cast<int>(sorteio.bounded(3));
        }
        for (const QString& etapa : passe(etapas, vezes))
            ++mortes[etapa];
    }
    // A process killed while another of its workers was in a call leaves that device busy until
    // the device gives the call up; the claim waits for it.
    QElapsedTimer espera;
    espera.start();
    while (espera.elapsed() < 60000 && (aguardando() > 0 || emAndamento() > 0)) {
        passeSemMorte();
        if (aguardando() > 0 || emAndamento() > 0)
            QThread::msleep(500);
    }

    esperaUmCupomPorVenda(vendas);
    int mortas = 0;
    for (const char* etapa : kEtapas) {
        EXPECT_GT(mortes.value(QString::fromLatin1(etapa)), 0) << etapa << " was never reached";
        mortas += mortes.value(QString::fromLatin1(etapa));
    }
    RecordProperty("kills", mortas);
    std::cout << "kill-point drill: " << mortas << " kills, " << vendas.size() << " sales"
              << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Modos, PontosDeMorteTest,
                         ::testing::Values(Modo{"Sequential", 2, false, 1},
                                           Modo{"ParallelOverFourDevices", 4, true, 1},
                                           Modo{"TwoMonitors", 2, false, 2}),
                         [](const ::testing::TestParamInfo<Modo>& aInfo) {
                             return std::string(aInfo.param.nome);
                         });

} // namespace
