/*
 * Checks the two version helpers. formataVersao joins four numbers with dots and keeps at most the
 * first two characters of each. versaoDoExecutavel finds the version after a VORANTIS-VERSAO: mark
 * inside a file's bytes. Both are driven by gtest parameter tables, one row per case, and each
 * file case is written into a fresh temporary folder before it is read back.
 */
#include "monitor/Versao.h"

#include "support/Ambiente.h"

#include <gtest/gtest.h>

namespace
{

struct CasoDeVersao {
    quint32 maior, menor, revisao, compilacao;
    const char* texto;
};

class FormataVersaoTest : public ::testing::TestWithParam<CasoDeVersao>
{
};

TEST_P(FormataVersaoTest, EachPartKeepsAtMostItsFirstTwoCharacters)
{
    const CasoDeVersao& caso = GetParam();
    EXPECT_EQ(formataVersao(caso.maior, caso.menor, caso.revisao, caso.compilacao),
              QString::fromLatin1(caso.texto));
}

// The cut is made on the decimal text, not on the value: 123 becomes 12, 65535 becomes 65, and the
// largest quint32, 4294967295, becomes 42, while 0 stays 0.
INSTANTIATE_TEST_SUITE_P(Casos, FormataVersaoTest,
                         ::testing::Values(CasoDeVersao{1, 2, 2, 0, "1.2.2.0"},
                                           CasoDeVersao{1, 2, 2, 123, "1.2.2.12"},
                                           CasoDeVersao{12, 99, 100, 7, "12.99.10.7"},
                                           CasoDeVersao{0, 0, 0, 0, "0.0.0.0"},
                                           CasoDeVersao{65535, 1000, 10, 9, "65.10.10.9"},
                                           CasoDeVersao{4294967295u, 5, 50, 500, "42.5.50.50"}));

struct CasoDeArquivo {
    const char* nome;
    QByteArray conteudo;
    const char* versao;
};

class VersaoDoArquivoTest : public ::testing::TestWithParam<CasoDeArquivo>
{
};

TEST_P(VersaoDoArquivoTest, TheMarkInsideTheFileGivesItsVersion)
{
    PastaDeTeste pasta;
    const QString arquivo = pasta.arquivo(QStringLiteral("programa"));
    escreveArquivo(arquivo, GetParam().conteudo);
    EXPECT_EQ(versaoDoExecutavel(arquivo), QString::fromLatin1(GetParam().versao));
}

// Explicit lengths keep the embedded zero bytes in each QByteArray. The rows cover: a mark between
// binary bytes and trailing zeros; a fourth part cut from 345 to 34; a missing fourth part read as
// 0; a bare mark passed over for a later complete one; and files with no mark or no bytes, which
// give an empty string.
INSTANTIATE_TEST_SUITE_P(
    Casos, VersaoDoArquivoTest,
    ::testing::Values(
        CasoDeArquivo{"marca",
                      QByteArray("\x7f"
                                 "ELF\0\0lixo",
                                 10) +
                          "VORANTIS-VERSAO:3.4.5.6" + QByteArray(8, '\0'),
                      "3.4.5.6"},
        CasoDeArquivo{"parteLonga", QByteArray("VORANTIS-VERSAO:1.2.2.345\0", 26), "1.2.2.34"},
        CasoDeArquivo{"semQuartaParte", QByteArray("xxVORANTIS-VERSAO:2.0.1\0", 24), "2.0.1.0"},
        CasoDeArquivo{"prefixoSozinhoAntes",
                      QByteArray("VORANTIS-VERSAO:\0VORANTIS-VERSAO:9.8.7.6\0", 41), "9.8.7.6"},
        CasoDeArquivo{"semMarca", QByteArray("um arquivo qualquer"), ""},
        CasoDeArquivo{"vazio", QByteArray(), ""}),
    [](const auto& aInfo) { return std::string(aInfo.param.nome); });

// A path that was never written reads as an empty QString.
TEST(Versao, AMissingFileHasNoVersion)
{
    PastaDeTeste pasta;
    EXPECT_EQ(versaoDoExecutavel(pasta.arquivo(QStringLiteral("nao-existe"))), QString());
}

} // namespace
