#include "Apoio.h"

#include <QDir>
#include <QFileInfo>

namespace
{

class Estado : public EmuladorTest
{
};

TEST_F(Estado, SurvivesUnloadingAndLoadingTheLibrary)
{
    const RespostaSat primeira = vende(documentoVenda(), 501);
    ASSERT_EQ(primeira.codigo(), QStringLiteral("06000")) << primeira.texto;

    descarrega();
    ASSERT_FALSE(BibliotecaSat::carregada(aparelho.caminhoBiblioteca()))
        << "the library must really leave the process for this test to mean anything";
    recarrega();

    const RespostaSat segunda = vende(documentoVenda(), 502);
    EXPECT_EQ(valoresDe(segunda.documento(), QStringLiteral("nCFe")),
              QStringList{QStringLiteral("000002")});
    EXPECT_EQ(RespostaSat(sat().ConsultarNumeroSessao(503, codigoAtivacao, 501)).texto,
              primeira.texto);

    recarrega();
    EXPECT_EQ(cancela(primeira.campo(9)).codigo(), QStringLiteral("07002"));
    recarrega();
    EXPECT_EQ(cancela(segunda.campo(9)).codigo(), QStringLiteral("07000"));
}

TEST_F(Estado, TwoDevicesLoadedTogetherKeepToTheirOwnFolders)
{
    ConfiguracaoEmulador outra = ConfiguracaoEmulador::pronta();
    outra.numeroSerie = QStringLiteral("900009999");
    DispositivoEmulado segundo(pasta.arquivo(QStringLiteral("outro")), outra);
    BibliotecaSat segundaBiblioteca(segundo.caminhoBiblioteca());

    const QByteArray documento = documentoVenda();
    const RespostaSat daPrimeira = vende(documento);
    const RespostaSat daSegunda(
        segundaBiblioteca.EnviarDadosVenda(1, codigoAtivacao, documento.constData()));
    EXPECT_EQ(valoresDe(daPrimeira.documento(), QStringLiteral("nserieSAT")),
              QStringList{QStringLiteral("900004019")});
    EXPECT_EQ(valoresDe(daSegunda.documento(), QStringLiteral("nserieSAT")),
              QStringList{QStringLiteral("900009999")});
    EXPECT_EQ(valoresDe(daSegunda.documento(), QStringLiteral("nCFe")),
              QStringList{QStringLiteral("000001")});
    EXPECT_EQ(segundo.linhasDoLog().size(), 1);
    EXPECT_EQ(aparelho.linhasDoLog().size(), 1);
}

TEST_F(Estado, ADamagedStateFileStartsAFreshDevice)
{
    vende(documentoVenda());
    escreveArquivo(aparelho.arquivoEstado(), QByteArray("{ isto nao e json"));
    const RespostaSat r = vende(documentoVenda());
    ASSERT_EQ(r.codigo(), QStringLiteral("06000")) << r.texto;
    EXPECT_EQ(valoresDe(r.documento(), QStringLiteral("nCFe")),
              QStringList{QStringLiteral("000001")});
}

// A device that does not wait for the disk still remembers everything between calls.
TEST_F(Estado, IsKeptWhetherOrNotTheDeviceWaitsForTheDisk)
{
    int sessao = 600;
    for (const bool semEspera : {false, true, false}) {
        SCOPED_TRACE(semEspera ? "without waiting" : "waiting");
        altera([semEspera](ConfiguracaoEmulador& c) { c.estadoSemEspera = semEspera; });
        recarrega();
        const int sessaoDaPrimeira = ++sessao;
        const RespostaSat primeira = vende(documentoVenda(), sessaoDaPrimeira);
        ASSERT_EQ(primeira.codigo(), QStringLiteral("06000")) << primeira.texto;
        recarrega();
        const RespostaSat segunda = vende(documentoVenda(), ++sessao);
        const int nCFe = valoresDe(primeira.documento(), QStringLiteral("nCFe")).value(0).toInt();
        EXPECT_EQ(valoresDe(segunda.documento(), QStringLiteral("nCFe")),
                  QStringList{QStringLiteral("%1").arg(nCFe + 1, 6, 10, QLatin1Char('0'))});
        recarrega();
        EXPECT_EQ(
            RespostaSat(sat().ConsultarNumeroSessao(++sessao, codigoAtivacao, sessaoDaPrimeira))
                .texto,
            primeira.texto);
    }
}

TEST_F(Estado, AddsTheProcessorAndBusyTimeOfEachCallWhenAskedTo)
{
    const QDir pasta = QFileInfo(aparelho.arquivoEstado()).dir();
    const auto total = [&pasta](const char* nome) {
        return conteudoDoArquivo(pasta.filePath(QString::fromLatin1(nome))).trimmed().toLongLong();
    };

    vende(documentoVenda());
    EXPECT_FALSE(pasta.exists(QStringLiteral("emulador.cpu")));
    EXPECT_FALSE(pasta.exists(QStringLiteral("emulador.ocupado")));

    // The latency is spent asleep: it counts as busy time, not as processor time.
    constexpr qint64 kLatenciaMs = 60;
    altera([](ConfiguracaoEmulador& c) {
        c.medirCpu = true;
        c.latenciaMs = int(kLatenciaMs);
    });
    recarrega();
    vende(documentoVenda());
    const qint64 cpuDaVenda = total("emulador.cpu");
    const qint64 ocupadoNaVenda = total("emulador.ocupado");
    EXPECT_GT(cpuDaVenda, 0);
    EXPECT_GE(ocupadoNaVenda, kLatenciaMs * 1000000);
    EXPECT_LT(cpuDaVenda, ocupadoNaVenda - kLatenciaMs * 1000000 / 2);

    sat().ConsultarSAT(4244);
    EXPECT_GT(total("emulador.cpu"), cpuDaVenda);
    EXPECT_GE(total("emulador.ocupado"), ocupadoNaVenda + kLatenciaMs * 1000000);
}

// Each call reads and writes only its own answer: the state file does not grow with the answers,
// and the answers of sessions beyond the kept ones go from the disk.
TEST_F(Estado, KeepsTheLastSessionsAnswersEachInAFileOfItsOwn)
{
    QList<RespostaSat> vendas;
    for (int sessao = 701; sessao <= 725; ++sessao) {
        vendas.append(vende(documentoVenda(), sessao));
        ASSERT_EQ(vendas.last().codigo(), QStringLiteral("06000")) << vendas.last().texto;
    }
    recarrega();

    EXPECT_EQ(RespostaSat(sat().ConsultarNumeroSessao(801, codigoAtivacao, 706)).texto,
              vendas[5].texto);
    EXPECT_EQ(RespostaSat(sat().ConsultarNumeroSessao(802, codigoAtivacao, 725)).texto,
              vendas.last().texto);
    EXPECT_NE(RespostaSat(sat().ConsultarNumeroSessao(803, codigoAtivacao, 705)).codigo(),
              QStringLiteral("06000"))
        << "session 705 is beyond the 20 kept";
    const QDir sessoes(
        QFileInfo(aparelho.arquivoEstado()).dir().filePath(QStringLiteral("emulador.sessoes")));
    EXPECT_EQ(sessoes.entryList(QDir::Files).size(), 20);
    // It still holds the last fiscal answer, for ConsultarUltimaSessaoFiscal.
    EXPECT_LT(QFileInfo(aparelho.arquivoEstado()).size(), 2 * vendas.last().texto.size());
}

} // namespace
