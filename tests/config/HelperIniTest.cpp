/*
 * Checks THelperIni's reading and writing of INI keys in the Config.ini of the current working
 * directory, which the fixture replaces for each test. The tests cover callers' defaults when the
 * file or key is missing, and integer and boolean parsing. They also cover case-insensitive
 * matching, CRLF output, the 2047-character read limit, storage in the eight-bit code page, and
 * the absence of caching. A failed write must raise EVorantis naming the full native path.
 */
#include "config/HelperIni.h"

#include "common/Erro.h"
#include "support/Ambiente.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace
{

const QString kSecao = ChavesIni::kSecaoConfiguracao;

class HelperIniTest : public ::testing::Test
{
protected:
    // Gives every test a fresh working directory, so each starts without a Config.ini.
    DiretorioDeTrabalho trabalho;
};

TEST_F(HelperIniTest, MissingFileGivesEveryCallersDefault)
{
    // With no file, every reader returns the caller's own default, even an empty string.
    EXPECT_FALSE(THelperIni::doLeBoolean(kSecao, ChavesIni::kIniciarAutomaticamente, false));
    EXPECT_TRUE(THelperIni::doLeBoolean(kSecao, ChavesIni::kIniciarAutomaticamente, true));
    EXPECT_EQ(THelperIni::doLeInteger(kSecao, ChavesIni::kIntervaloMonitoramento, 3), 3);
    EXPECT_EQ(THelperIni::doLeString(kSecao, ChavesIni::kCnpjSw, ChavesIni::kCnpjSwPadrao),
              ChavesIni::kCnpjSwPadrao);
    EXPECT_EQ(THelperIni::doLeString(kSecao, ChavesIni::kCnpjSw, QString()), QString());
    EXPECT_FALSE(QFile::exists(trabalho.configIni())) << "reading must not create the file";
}

struct CasoDeLeitura {
    const char* valorGravado;
    qint32 inteiroEsperado;
    bool booleanoEsperado;
};

class LeituraDeNumeros : public HelperIniTest, public ::testing::WithParamInterface<CasoDeLeitura>
{
};

// Integers and booleans read with default 3 and default false.
TEST_P(LeituraDeNumeros, ReadsAsThePrivateProfileFunctionsDo)
{
    const CasoDeLeitura caso = GetParam();
    // Writes the case's value raw, with CRLF line ends.
    trabalho.escreveConfig(QByteArray("[CONFIGURACAO]\r\nVALOR=") + caso.valorGravado + "\r\n");
    EXPECT_EQ(THelperIni::doLeInteger(kSecao, QStringLiteral("VALOR"), 3), caso.inteiroEsperado);
    EXPECT_EQ(THelperIni::doLeBoolean(kSecao, QStringLiteral("VALOR"), false),
              caso.booleanoEsperado);
}

INSTANTIATE_TEST_SUITE_P(
    Valores, LeituraDeNumeros,
    ::testing::Values(CasoDeLeitura{"10", 10, true}, CasoDeLeitura{"0", 0, false},
                      CasoDeLeitura{"2", 2, true}, CasoDeLeitura{"-7", -7, true},
                      CasoDeLeitura{"true", 3, false}, CasoDeLeitura{"abc", 3, false},
                      CasoDeLeitura{"", 3, false}, CasoDeLeitura{"0x0A", 10, true},
                      CasoDeLeitura{"$1F", 31, true}, CasoDeLeitura{"  42  ", 42, true},
                      CasoDeLeitura{"12abc", 3, false}, CasoDeLeitura{"1.5", 3, false},
                      CasoDeLeitura{"99999999999", 3, false},
                      CasoDeLeitura{"-2147483648", -2147483647 - 1, true}));

TEST_F(HelperIniTest, SectionsAndKeysMatchRegardlessOfCase)
{
    trabalho.escreveConfig("[configuracao]\r\nintervalo_monitoramento=7\r\n");
    EXPECT_EQ(THelperIni::doLeInteger(kSecao, ChavesIni::kIntervaloMonitoramento, 3), 7);
    // The write finds the lowercase key and updates that line: the section header keeps its
    // spelling, while the key is written the way the caller gives it.
    THelperIni::doGravaInteger(kSecao, ChavesIni::kIntervaloMonitoramento, 9);
    EXPECT_EQ(trabalho.leConfig(), QByteArray("[configuracao]\r\nINTERVALO_MONITORAMENTO=9\r\n"));
}

TEST_F(HelperIniTest, EmptyValueStaysEmptyWhileMissingKeyGivesDefault)
{
    // A file with LF-only line ends is read as well; a present but empty value gives empty text,
    // not the default.
    trabalho.escreveConfig("[CONFIGURACAO]\nASSINATURA=\n");
    EXPECT_EQ(THelperIni::doLeString(kSecao, ChavesIni::kAssinatura, QStringLiteral("x")),
              QString());
    EXPECT_EQ(THelperIni::doLeString(kSecao, ChavesIni::kCnpjSw, QStringLiteral("x")),
              QStringLiteral("x"));
}

TEST_F(HelperIniTest, LongStringReadsBackAsFirst2047Characters)
{
    // 3003 characters are written, and only the first 2047 come back, so "fim" is lost.
    const QString longo = QString(3000, u'A') + QStringLiteral("fim");
    THelperIni::doGravaString(kSecao, ChavesIni::kAssinatura, longo);
    const QString lido = THelperIni::doLeString(kSecao, ChavesIni::kAssinatura, QString());
    EXPECT_EQ(lido.size(), 2047);
    EXPECT_EQ(lido, longo.left(2047));
}

TEST_F(HelperIniTest, WritesCreateFileSectionAndKeyAndReadBack)
{
    THelperIni::doGravaBoolean(kSecao, ChavesIni::kIniciarAutomaticamente, true);
    THelperIni::doGravaInteger(kSecao, ChavesIni::kRegimeTributario, -1);
    THelperIni::doGravaString(kSecao, ChavesIni::kCnpjSw, QStringLiteral("12.345.678/0001-90"));
    THelperIni::doGravaString(ChavesIni::kSecaoConexao, ChavesIni::kDatabase,
                              QStringLiteral("/dados/CUPOM.FDB"));

    // A new file gets sections in the order they were first written and keys appended under them,
    // with booleans stored as 1 and every line ending in CRLF.
    EXPECT_EQ(trabalho.leConfig(), QByteArray("[CONFIGURACAO]\r\n"
                                              "INICIAR_AUTOMATICAMENTE=1\r\n"
                                              "REGIME_TRIBUTARIO=-1\r\n"
                                              "CNPJ_SW=12.345.678/0001-90\r\n"
                                              "[CONEXAO]\r\n"
                                              "DATABASE=/dados/CUPOM.FDB\r\n"));
    EXPECT_TRUE(THelperIni::doLeBoolean(kSecao, ChavesIni::kIniciarAutomaticamente, false));
    EXPECT_EQ(THelperIni::doLeInteger(kSecao, ChavesIni::kRegimeTributario, 0), -1);
}

TEST_F(HelperIniTest, ValueIsSeenByTheVeryNextRead)
{
    THelperIni::doGravaInteger(kSecao, ChavesIni::kIntervaloMonitoramento, 5);
    EXPECT_EQ(THelperIni::doLeInteger(kSecao, ChavesIni::kIntervaloMonitoramento, 3), 5);
    // Editing the file outside THelperIni shows up in the next read, so nothing read earlier is
    // cached.
    trabalho.escreveConfig("[CONFIGURACAO]\r\nINTERVALO_MONITORAMENTO=8\r\n");
    EXPECT_EQ(THelperIni::doLeInteger(kSecao, ChavesIni::kIntervaloMonitoramento, 3), 8);
}

TEST_F(HelperIniTest, AnotherWorkingDirectoryReadsAnotherFile)
{
    THelperIni::doGravaInteger(kSecao, ChavesIni::kIntervaloMonitoramento, 5);
    // Changing the working directory points the next read at a file that does not exist, so the
    // default 3 comes back.
    DiretorioDeTrabalho outro;
    EXPECT_EQ(THelperIni::doLeInteger(kSecao, ChavesIni::kIntervaloMonitoramento, 3), 3);
}

TEST_F(HelperIniTest, TextOutsideAsciiIsStoredInTheEightBitCodePage)
{
    THelperIni::doGravaString(kSecao, QStringLiteral("NOME"), QStringLiteral("Padaria São João €"));
    EXPECT_EQ(trabalho.leConfig(),
              QByteArray("[CONFIGURACAO]\r\nNOME=Padaria S\xE3o Jo\xE3o \x80\r\n"));
    EXPECT_EQ(THelperIni::doLeString(kSecao, QStringLiteral("NOME"), QString()),
              QStringLiteral("Padaria São João €"));
}

// A folder standing where the file should be refuses the write even to root.
TEST_F(HelperIniTest, RefusedWriteFailsWithFullPath)
{
    // Creating a directory named Config.ini makes the write fail whatever the permissions.
    ASSERT_TRUE(QDir(trabalho.caminho()).mkdir(QStringLiteral("Config.ini")));
    try {
        THelperIni::doGravaString(kSecao, ChavesIni::kCnpjSw, QStringLiteral("1"));
        FAIL() << "the write should have failed";
    } catch (const EVorantis& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Unable to write to %1")
                                    .arg(QDir::toNativeSeparators(trabalho.configIni())));
    }
}

TEST_F(HelperIniTest, WriteIntoMissingFolderFailsWithFullPath)
{
    const QString nome = QStringLiteral("nao-existe/Config.ini");
    THelperIni::doGravaInteger(kSecao, ChavesIni::kQtdeTentativas, 4);
    try {
        // The fourth argument names a file relative to the working directory; its folder does not
        // exist, so the write fails.
        THelperIni::doGravaInteger(kSecao, ChavesIni::kQtdeTentativas, 3, nome);
        FAIL() << "the write should have failed";
    } catch (const EVorantis& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Unable to write to %1")
                                    .arg(QDir::toNativeSeparators(trabalho.arquivo(nome))));
    }
    // The failed write leaves the value already stored in the default file unchanged.
    EXPECT_EQ(THelperIni::doLeInteger(kSecao, ChavesIni::kQtdeTentativas, 0), 4);
}

} // namespace
