// A sales pass killed again and again at step boundaries drawn at random, and then left to finish
// the queue: every sale ends "P" / "F" exactly once, with one coupon per sale. The seed is
// printed; VORANTIS_SEMENTE repeats a run and VORANTIS_PONTOS_DE_MORTE asks for more kill points
// than the 200 of a test run.
#include "common/PontosDeMorte.h"

#include "Exercicio.h"

#include <QMap>
#include <QProcess>
#include <iostream>

using namespace Qt::StringLiterals;

namespace
{

const char* const kEtapas[] = {PontosDeMorte::kReservaGravada, PontosDeMorte::kAntesDaChamada,
                               PontosDeMorte::kRespostaRecebida, PontosDeMorte::kAntesDoFim,
                               PontosDeMorte::kFimGravado};

class PontosDeMorteTest : public Exercicio
{
protected:
    // One pass, killed the aVezes-th time it reaches aEtapa; true when it was killed there.
    bool passe(const QString& aEtapa, int aVezes)
    {
        QProcess processo;
        processo.setWorkingDirectory(trabalho.caminho());
        processo.setProcessChannelMode(QProcess::MergedChannels);
        processo.start(QStringLiteral(VORANTIS_PASSE_INTERROMPIDO),
                       {base.caminho(), aEtapa, QString::number(aVezes)});
        EXPECT_TRUE(processo.waitForFinished(60000));
        const QByteArray saida = processo.readAll();
        if (processo.exitStatus() == QProcess::CrashExit)
            return true;
        EXPECT_EQ(processo.exitCode(), 0) << saida.toStdString();
        return false;
    }

    qint32 conta(const QString& aSql) { return banco.consulta(aSql).first().value(u"N"_s).toInt(); }
    qint32 aguardando()
    {
        return conta(u"SELECT COUNT(*) AS N FROM TB_CUPOM WHERE STATUS_PROCESSAMENTO = 'A'"_s);
    }
    qint32 emAndamento() { return conta(u"SELECT COUNT(*) AS N FROM TB_CUPOM_EM_ANDAMENTO"_s); }
};

TEST_F(PontosDeMorteTest, KillsAtRandomStepBoundariesNeitherDoubleNorLoseASale)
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
    registraAparelho(u"900000001"_s, 0);
    registraAparelho(u"900000002"_s, 0);

    QList<qint32> vendas;
    QMap<QString, int> mortes;
    for (int ponto = 0; ponto < pontos; ++ponto) {
        if (aguardando() < 3)
            vendas << insereVendas(6);
        const QString etapa = QString::fromLatin1(kEtapas[sorteio.bounded(5)]);
        if (passe(etapa, 1 + static_cast<int>(sorteio.bounded(3))))
            ++mortes[etapa];
    }
    for (int vez = 0; vez < 20 && (aguardando() > 0 || emAndamento() > 0); ++vez)
        passe(u"nenhuma"_s, 1);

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

} // namespace
