#include "Apoio.h"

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

} // namespace
