/*
 * Covers doConfiguraSAT, which prepares the driver for one device. It reads the device row
 * (library path, calling convention, layout version, activation code, status) and the settings
 * file, then fills the driver, file-storage and CFe configuration. It also releases and binds the
 * library again and removes old logs. Tests change the row through alteraAparelho or the settings
 * through ConfiguracaoDeTeste, run the set-up, and compare driver fields, CFe defaults, calls
 * recorded by the emulator and the driver log. A set-up for a device that cannot be found leaves
 * the previously prepared device in place, while a library that fails to load leaves the driver
 * uninitialised.
 */
#include "AmbienteModulo.h"
#include "common/CodePage.h"
#include "common/PastaBase.h"
#include "common/Relogio.h"
#include "config/HelperIni.h"
#include "sat/cfe/CFe.h"
#include "sat/cfe/CFeCanc.h"
#include "support/RelogioParado.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

using namespace Qt::StringLiterals;

namespace
{

QString mensagemDoSetUp(TdmSAT& aSat, const QString& aSerie)
{
    // Returns the EVorantis message, or <sem falha> when the set-up finishes, so every case
    // compares one string; other exception types propagate.
    try {
        aSat.doConfiguraSAT(aSerie);
    } catch (const EVorantis& e) {
        return e.mensagem();
    }
    return u"<sem falha>"_s;
}

} // namespace

class ConfiguraSAT : public ModuloComAparelho
{
protected:
    // Points the device row at another library path and calling convention.
    void alteraAparelho(const QString& aColuna, const QVariant& aValor)
    {
        // The column name is formatted into the SQL text and only the value is bound, so callers
        // pass fixed column names.
        banco.executa(u"UPDATE TB_APARELHO_SAT SET %1 = :VALOR WHERE ID = :ID"_s.arg(aColuna),
                      {{u"VALOR"_s, aValor}, {u"ID"_s, idDoAparelho}});
    }
};

TEST_F(ConfiguraSAT, SetsEveryConfigurationValueFromTheRowAndTheSettings)
{
    // Stale values set before the set-up must be overwritten: emit_IM goes back to empty,
    // SepararPorDia to false and the prefix to AD.
    modSat->satDriver.Config.emit_IM = u"999"_s;
    modSat->satDriver.ConfigArquivos.SepararPorDia = true;
    modSat->satDriver.ConfigArquivos.PrefixoArqCFe = u"XX"_s;
    modSat->doConfiguraSAT(kSerie);

    const TSatDriver& d = modSat->satDriver;
    EXPECT_TRUE(d.Inicializado());
    EXPECT_EQ(d.Modelo, TModeloSat::satDinamico_stdcall);
    EXPECT_EQ(d.NomeDLL, aparelho.caminhoBiblioteca());
    // The log name is built from today's date as ddMMyyyy, e.g. Log/log_04112023.txt on 4 November
    // 2023.
    EXPECT_EQ(d.ArqLOG, base.arquivo(u"Log/log_"_s + QDate::currentDate().toString(u"ddMMyyyy"_s) +
                                     u".txt"_s));
    EXPECT_TRUE(d.ValidarNumeroSessaoResposta);
    EXPECT_EQ(d.NumeroTentativasValidarSessao, 1);

    const TSatConfig& c = d.Config;
    EXPECT_EQ(c.ide_CNPJ, u"16716114000172"_s);
    EXPECT_EQ(c.ide_numeroCaixa, 1);
    EXPECT_EQ(c.emit_CNPJ, u"08723218000186"_s);
    EXPECT_EQ(c.emit_IE, u"149626224113"_s);
    EXPECT_EQ(c.emit_IM, QString());
    EXPECT_EQ(c.emit_cRegTrib, TRegTrib::RTSimplesNacional);
    EXPECT_EQ(c.emit_cRegTribISSQN, TRegTribISSQN::RTISSNenhum);
    EXPECT_EQ(c.emit_indRatISSQN, TindRatISSQN::irNao);
    EXPECT_EQ(c.PaginaDeCodigo, 65001);
    EXPECT_TRUE(c.EhUTF8());
    EXPECT_DOUBLE_EQ(c.infCFe_versaoDadosEnt, 0.07);

    const TSatConfigArquivos& a = d.ConfigArquivos;
    EXPECT_TRUE(a.SalvarCFe && a.SalvarCFeCanc && a.SalvarEnvio && a.SepararPorMes);
    EXPECT_FALSE(a.SepararPorCNPJ || a.SepararPorModelo || a.SepararPorDia || a.SepararPorAno);
    // cleanPath on both sides ignores trailing slashes and doubled separators.
    EXPECT_EQ(QDir::cleanPath(a.PastaCFeVenda), QDir::cleanPath(base.arquivo(u"VENDA"_s)));
    EXPECT_EQ(QDir::cleanPath(a.PastaCFeCancelamento),
              QDir::cleanPath(base.arquivo(u"CANCELADO"_s)));
    EXPECT_EQ(QDir::cleanPath(a.PastaEnvio), QDir::cleanPath(base.arquivo(u"ENVIADO"_s)));
    EXPECT_EQ(a.PrefixoArqCFe, u"AD"_s);
    EXPECT_EQ(a.PrefixoArqCFeCanc, u"ADC"_s);

    const TCFe& cfe = modSat->CFe();
    EXPECT_EQ(cfe.ide.CNPJ, u"16716114000172"_s);
    EXPECT_EQ(cfe.ide.signAC, u"SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT"_s);
    EXPECT_EQ(cfe.ide.numeroCaixa, 1);
    EXPECT_EQ(cfe.ide.mod, 59);
    EXPECT_EQ(cfe.Emit.CNPJ, u"08723218000186"_s);
    EXPECT_EQ(cfe.Emit.IE, u"149626224113"_s);
    EXPECT_EQ(cfe.Emit.IM, QString());
    EXPECT_DOUBLE_EQ(cfe.infCFe.versaoDadosEnt, 0.07);
    // Sales are indented by three spaces, while cancellations are not indented at all.
    EXPECT_TRUE(cfe.IdentarXML);
    EXPECT_EQ(cfe.TamanhoIdentacao, 3);
    EXPECT_TRUE(cfe.RetirarAcentos && cfe.RetirarEspacos && cfe.AjustarTagNro);
    EXPECT_FALSE(modSat->CFeCanc().IdentarXML);
    EXPECT_TRUE(QFileInfo(base.arquivo(u"Log"_s)).isDir());
}

TEST_F(ConfiguraSAT, MissingSettingsGiveEmptyValuesWithoutDefaults)
{
    // The connection is open already; the settings file may lose every key. (An empty file after
    // a good one reads as a file caught in the middle of a write: the last reading stands.)
    diretorio.escreveConfig(QByteArrayLiteral("[CONFIGURACAO]\r\n"));
    // Every key that is gone reads as empty text, and the regime falls back to RTSimplesNacional,
    // as an absent regime does in RegimeTributario.
    modSat->doConfiguraSAT(kSerie);
    EXPECT_EQ(modSat->satDriver.Config.ide_CNPJ, QString());
    EXPECT_EQ(modSat->satDriver.Config.emit_CNPJ, QString());
    EXPECT_EQ(modSat->satDriver.Config.emit_IE, QString());
    EXPECT_EQ(modSat->satDriver.Config.emit_cRegTrib, TRegTrib::RTSimplesNacional);
    EXPECT_EQ(modSat->CFe().ide.signAC, QString());
}

TEST_F(ConfiguraSAT, NothingOfThePreviousSaleSurvivesASetUp)
{
    // Items, buyer and IM set by hand on the CFe, and new settings written afterwards, must all
    // give way to the next set-up.
    modSat->doConfiguraSAT(kSerie);
    modSat->CFe().NovoItem().prod.cProd = u"X"_s;
    modSat->CFe().dest.CNPJCPF = u"12345678909"_s;
    modSat->CFe().Emit.IM = u"777"_s;
    ConfiguracaoDeTeste outra;
    outra.cnpjSw = u"39061528400040"_s;
    outra.regimeTributario = u"3"_s;
    outra.grava();

    modSat->doConfiguraSAT(kSerie);

    EXPECT_TRUE(modSat->CFe().Det.empty());
    EXPECT_EQ(modSat->CFe().dest.CNPJCPF, QString());
    EXPECT_EQ(modSat->CFe().Emit.IM, QString());
    EXPECT_EQ(modSat->CFe().ide.CNPJ, u"39061528400040"_s);
    EXPECT_EQ(modSat->CFe().Emit.cRegTrib, TRegTrib::RTRegimeNormal);
}

struct CasoDeChamada {
    const char* chamada;
    TModeloSat modelo;
};

class ConvencaoDeChamada : public ConfiguraSAT, public ::testing::WithParamInterface<CasoDeChamada>
{
};

// Only the exact upper-case CODEC selects cdecl. Any other spelling, including CDECL, and an empty
// value all bind with stdcall, and the device must still answer as free.
TEST_P(ConvencaoDeChamada, OnlyExactlyCodecBindsWithCdecl)
{
    alteraAparelho(u"CHAMADA_DLL"_s, QString::fromLatin1(GetParam().chamada));
    modSat->doConfiguraSAT(kSerie);
    EXPECT_EQ(modSat->satDriver.Modelo, GetParam().modelo);
    EXPECT_TRUE(modSat->doAparelhoEstaLivre());
}

INSTANTIATE_TEST_SUITE_P(Chamadas, ConvencaoDeChamada,
                         ::testing::Values(CasoDeChamada{"CODEC", TModeloSat::satDinamico_cdecl},
                                           CasoDeChamada{"codec", TModeloSat::satDinamico_stdcall},
                                           CasoDeChamada{"Codec", TModeloSat::satDinamico_stdcall},
                                           CasoDeChamada{"CDECL", TModeloSat::satDinamico_stdcall},
                                           CasoDeChamada{"STDCALL",
                                                         TModeloSat::satDinamico_stdcall},
                                           CasoDeChamada{"", TModeloSat::satDinamico_stdcall}),
                         [](const ::testing::TestParamInfo<CasoDeChamada>& info) {
                             return nomeDeCaso(QString::fromLatin1(info.param.chamada));
                         });

struct CasoDeRegime {
    const char* valor; // nullptr: key absent
    TRegTrib regime;
};

class RegimeTributario : public ConfiguraSAT, public ::testing::WithParamInterface<CasoDeRegime>
{
};

TEST_P(RegimeTributario, AnyNonZeroNumberIsTheNormalRegime)
{
    // Starts from an empty file; c.grava then writes the settings with the case's regime, which is
    // empty for the absent case.
    diretorio.escreveConfig(QByteArray());
    ConfiguracaoDeTeste c;
    c.regimeTributario = GetParam().valor ? QString::fromLatin1(GetParam().valor) : QString();
    c.grava();
    modSat->doConfiguraSAT(kSerie);
    // The driver configuration and the CFe must agree: 3 and 1 give the normal regime, while 0 and
    // absent give RTSimplesNacional.
    EXPECT_EQ(modSat->satDriver.Config.emit_cRegTrib, GetParam().regime);
    EXPECT_EQ(modSat->CFe().Emit.cRegTrib, GetParam().regime);
}

INSTANTIATE_TEST_SUITE_P(Regimes, RegimeTributario,
                         ::testing::Values(CasoDeRegime{"3", TRegTrib::RTRegimeNormal},
                                           CasoDeRegime{"1", TRegTrib::RTRegimeNormal},
                                           CasoDeRegime{"0", TRegTrib::RTSimplesNacional},
                                           CasoDeRegime{nullptr, TRegTrib::RTSimplesNacional}),
                         [](const ::testing::TestParamInfo<CasoDeRegime>& info) {
                             return info.param.valor
                                        ? nomeDeCaso(QString::fromLatin1(info.param.valor))
                                        : std::string("Ausente");
                         });

struct CasoDeVersao {
    const char* versao;
    double esperada; // 0: the set-up fails
    const char* falha;
};

class VersaoDoLeiaute : public ConfiguraSAT, public ::testing::WithParamInterface<CasoDeVersao>
{
};

TEST_P(VersaoDoLeiaute, IsReadWithTheDecimalCommaOrAskedOfTheDevice)
{
    // The emulator reports 0.08, so a version read from the row can be told apart from one asked
    // of the device.
    ConfiguracaoEmulador c = aparelho.configuracao();
    c.versaoLayout = u"0.08"_s;
    aparelho.altera(c);
    alteraAparelho(u"VERSAO"_s, QString::fromUtf8(GetParam().versao));

    const QString mensagem = mensagemDoSetUp(*modSat, kSerie);

    // Only a decimal comma parses: 0,07 gives 0.07, and 0 asks the device. An empty value, a dot,
    // an exponent, inf, nan, a minus sign, a trailing comma or letters all fail with the quoted
    // text and leave the driver uninitialised.
    if (GetParam().esperada > 0) {
        EXPECT_EQ(mensagem, u"<sem falha>"_s);
        EXPECT_DOUBLE_EQ(modSat->satDriver.Config.infCFe_versaoDadosEnt, GetParam().esperada);
        EXPECT_DOUBLE_EQ(modSat->CFe().infCFe.versaoDadosEnt, GetParam().esperada);
    } else {
        EXPECT_EQ(mensagem, QString::fromUtf8(GetParam().falha));
        EXPECT_FALSE(modSat->satDriver.Inicializado());
    }
    // Only a version that is not positive makes the set-up ask the device.
    EXPECT_EQ(chamadasAoAparelho(u"ConsultarStatusOperacional"_s).size(),
              QString::fromUtf8(GetParam().versao).trimmed() == u"0" ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Versoes, VersaoDoLeiaute,
    ::testing::Values(CasoDeVersao{"0,07", 0.07, ""}, CasoDeVersao{"0,06", 0.06, ""},
                      CasoDeVersao{"0,09", 0.09, ""}, CasoDeVersao{"0", 0.08, ""},
                      CasoDeVersao{"", 0, "'' não é um valor de ponto flutuante válido"},
                      CasoDeVersao{"zero", 0, "'zero' não é um valor de ponto flutuante válido"},
                      CasoDeVersao{"0,07a", 0, "'0,07a' não é um valor de ponto flutuante válido"},
                      CasoDeVersao{"0.075", 0, "'0.075' não é um valor de ponto flutuante válido"},
                      CasoDeVersao{"1e-1", 0, "'1e-1' não é um valor de ponto flutuante válido"},
                      CasoDeVersao{"inf", 0, "'inf' não é um valor de ponto flutuante válido"},
                      CasoDeVersao{"nan", 0, "'nan' não é um valor de ponto flutuante válido"},
                      CasoDeVersao{"-0,07", 0, "'-0,07' não é um valor de ponto flutuante válido"},
                      CasoDeVersao{"0,", 0, "'0,' não é um valor de ponto flutuante válido"}),
    [](const ::testing::TestParamInfo<CasoDeVersao>& info) {
        return nomeDeCaso(QString::fromUtf8(info.param.versao));
    });

TEST_F(ConfiguraSAT, DeviceThatCannotTellItsVersionLeavesTheDriverInitialised)
{
    // The device is busy when the set-up must ask it for the version, so the set-up fails after
    // the library is already bound.
    ConfiguracaoEmulador c = aparelho.configuracao();
    c.ocupado = true;
    aparelho.altera(c);
    alteraAparelho(u"VERSAO"_s, u"0"_s);
    EXPECT_EQ(mensagemDoSetUp(*modSat, kSerie),
              u"VerificarVersaoSAT: Erro ao ConsultarStatusOperacional"_s);
    EXPECT_TRUE(modSat->satDriver.Inicializado());
}

struct CasoDeAusencia {
    const char* serieProcurada;
    const char* status;
    const char* mensagem;
};

class AparelhoAusente : public ConfiguraSAT, public ::testing::WithParamInterface<CasoDeAusencia>
{
};

TEST_P(AparelhoAusente, IsReportedAndLeavesThePreviousDevicePrepared)
{
    // The first set-up prepares a device whose library, log file and log lines must all survive
    // the failed set-up below.
    modSat->doConfiguraSAT(kSerie);
    const QString logAnterior = modSat->satDriver.ArqLOG;
    const QStringList antes = logDoDriver();
    alteraAparelho(u"STATUS"_s, QString::fromLatin1(GetParam().status));
    // An empty serial with an emptied table: the data module reloads, so no row remains to fall
    // back on.
    if (*GetParam().serieProcurada == 0) {
        banco.executa(u"DELETE FROM TB_APARELHO_SAT"_s);
        modDados->doCarregaAparelhos();
    }

    // The serial is quoted as given, so the empty case shows two spaces in the message.
    EXPECT_EQ(mensagemDoSetUp(*modSat, QString::fromLatin1(GetParam().serieProcurada)),
              QString::fromUtf8(GetParam().mensagem));

    EXPECT_TRUE(modSat->satDriver.Inicializado());
    EXPECT_EQ(modSat->satDriver.NomeDLL, aparelho.caminhoBiblioteca());
    EXPECT_EQ(modSat->satDriver.ArqLOG, logAnterior);
    EXPECT_EQ(logDoDriver(), antes) << "nothing was torn down";
}

INSTANTIATE_TEST_SUITE_P(
    Ausencias, AparelhoAusente,
    ::testing::Values(CasoDeAusencia{"123456789", "A", "Aparelho 123456789 não encontrado !"},
                      CasoDeAusencia{"900004019", "I", "Aparelho 900004019 não encontrado !"},
                      CasoDeAusencia{"", "A", "Aparelho  não encontrado !"}),
    [](const ::testing::TestParamInfo<CasoDeAusencia>& info) {
        return nomeDeCaso(QString::fromLatin1(info.param.serieProcurada) + u'_' +
                          QString::fromLatin1(info.param.status));
    });

TEST_F(ConfiguraSAT, EmptySerialUsesTheRowUnderTheCursor)
{
    PastaDeTeste outraPasta{PastaDeTeste::Escrita::SoDoDono};
    DispositivoEmulado outro(outraPasta.arquivo(u"b"_s), ConfiguracaoEmulador::pronta());
    // A second row with its own library and activation code; after the reload, Next moves onto it,
    // as the NomeDLL check confirms.
    AparelhoDeTeste linha = linhaDoAparelho();
    linha.numeroSerie = u"900000002"_s;
    linha.caminhoDll = outro.caminhoBiblioteca();
    linha.codigoAtivacao = u"87654321"_s;
    linha.autorizacoes = 5;
    banco.insereAparelho(linha);

    modDados->doCarregaAparelhos();
    modDados->qryAparelhoSAT.Next();
    modSat->doConfiguraSAT(QString());
    EXPECT_EQ(modSat->satDriver.NomeDLL, outro.caminhoBiblioteca());

    // The activation code is the one of the device set up, wherever the cursor moves next: a
    // device is never sent another device's code.
    QByteArray codigo;
    modSat->satDriverGetcodigoDeAtivacao(codigo);
    EXPECT_EQ(codigo, "87654321");
    // Moving the cursor back changes nothing until the next set-up, which then takes the first
    // row's code.
    modDados->qryAparelhoSAT.First();
    modSat->satDriverGetcodigoDeAtivacao(codigo);
    EXPECT_EQ(codigo, "87654321");
    modSat->doConfiguraSAT(QString());
    modSat->satDriverGetcodigoDeAtivacao(codigo);
    EXPECT_EQ(codigo, "12345678");
}

// The activation code and the signature reach the events as Windows-1252 bytes, one per character,
// e.g. € becomes 0x80.
TEST_F(ConfiguraSAT, EventsHandOverEightBitText)
{
    alteraAparelho(u"CODIGO_ATIVACAO"_s, u"ção€12"_s);
    ConfiguracaoDeTeste c;
    c.assinatura = u"ASSINATURA Ç"_s;
    c.grava();
    modSat->doConfiguraSAT(kSerie);

    QByteArray codigo;
    modSat->satDriverGetcodigoDeAtivacao(codigo);
    EXPECT_EQ(codigo, QByteArray("\xE7\xE3o\x80"
                                 "12"));
    QByteArray assinatura;
    modSat->satDriverGetsignAC(assinatura);
    EXPECT_EQ(assinatura, QByteArray("ASSINATURA \xC7"));

    // Clearing the setting without a new set-up empties the signature, so it is read at each event
    // rather than kept from the set-up.
    THelperIni::doGravaString(ChavesIni::kSecaoConfiguracao, ChavesIni::kAssinatura, QString());
    modSat->satDriverGetsignAC(assinatura);
    EXPECT_EQ(assinatura, QByteArray());
}

TEST_F(ConfiguraSAT, EverySetUpReleasesAndBindsTheLibraryAgain)
{
    modSat->doConfiguraSAT(kSerie);
    modSat->doConfiguraSAT(kSerie);
    // The first set-up only binds; each later one releases first, which gives this log sequence.
    EXPECT_EQ(logDoDriver(), (QStringList{u"SAT.Inicializado"_s, u"SAT.DesInicializado"_s,
                                          u"SAT.Inicializado"_s}));
}

struct CasoDeCaminho {
    // %1: the folder of the device, whose library is there under its own name (%2) and as
    // SAT.DLL.
    const char* caminho;
    const char* nomeDll;
    const char* falha;
};

class CaminhoDaBiblioteca : public ConfiguraSAT, public ::testing::WithParamInterface<CasoDeCaminho>
{
};

// Surrounding spaces are trimmed, and a path ending in a slash gets SAT.DLL appended. A missing
// file reports the final name, and a file that is not a library reports the loader's error.
// NomeDLL holds the final name even when the set-up fails.
TEST_P(CaminhoDaBiblioteca, FollowsTheRulesOfTheRegistry)
{
    const QString pasta = aparelho.pasta();
    // The copy lets the cases ending in a slash find SAT.DLL in the device folder.
    ASSERT_TRUE(QFile::copy(aparelho.caminhoBiblioteca(), QDir(pasta).filePath(u"SAT.DLL"_s)));
    const QString biblioteca = QFileInfo(aparelho.caminhoBiblioteca()).fileName();
    const auto preenche = [&](const char* aModelo) {
        return QString::fromLatin1(aModelo).replace(u"%1"_s, pasta).replace(u"%2"_s, biblioteca);
    };
    alteraAparelho(u"CAMINHO_DLL"_s, preenche(GetParam().caminho));

    const QString mensagem = mensagemDoSetUp(*modSat, kSerie);

    const QString nome = preenche(GetParam().nomeDll);
    EXPECT_EQ(modSat->satDriver.NomeDLL, nome);
    if (*GetParam().falha == 0) {
        EXPECT_EQ(mensagem, u"<sem falha>"_s);
        EXPECT_TRUE(modSat->doAparelhoEstaLivre());
        EXPECT_EQ(chamadasAoAparelho(u"ConsultarSAT"_s).size(), 1);
    } else {
        EXPECT_EQ(mensagem, QString::fromUtf8(GetParam().falha).arg(nome));
        EXPECT_FALSE(modSat->satDriver.Inicializado());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Caminhos, CaminhoDaBiblioteca,
    ::testing::Values(CasoDeCaminho{"  %1/%2  ", "%1/%2", ""},
                      CasoDeCaminho{"%1/", "%1/SAT.DLL", ""},
                      CasoDeCaminho{" %1/ ", "%1/SAT.DLL", ""},
                      CasoDeCaminho{"%1/nada.so", "%1/nada.so", "Arquivo não encontrado: %1"},
                      CasoDeCaminho{"%1/vazia/", "%1/vazia/SAT.DLL", "Arquivo não encontrado: %1"},
                      CasoDeCaminho{
                          "%1/emulador.ini", "%1/emulador.ini",
                          "Não foi possível carregar a biblioteca %1: %1: invalid ELF header"}),
    [](const ::testing::TestParamInfo<CasoDeCaminho>& info) {
        // The index keeps names distinct once %1/ is removed, e.g. %1/ and  %1/  would otherwise
        // differ only by spaces.
        return std::to_string(info.index) + '_' +
               nomeDeCaso(QString::fromLatin1(info.param.caminho).remove(u"%1/"_s));
    });

TEST_F(ConfiguraSAT, EmptyPathFindsSatDllThroughTheLibrarySearch)
{
    // The loader searches the folders of LD_LIBRARY_PATH as they were when the program started,
    // so the search runs in a second copy of this test started with a folder of its own there.
    const QString busca = qEnvironmentVariable("VORANTIS_PASTA_DE_BUSCA");
    // First run: starts this same binary with only this test selected and the search folder in
    // LD_LIBRARY_PATH; the child sees VORANTIS_PASTA_DE_BUSCA and takes the branch below, and its
    // exit code decides.
    if (busca.isEmpty()) {
        const PastaDeTeste pasta;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(u"LD_LIBRARY_PATH"_s, pasta.caminho());
        ambiente.insert(u"VORANTIS_PASTA_DE_BUSCA"_s, pasta.caminho());
        QProcess copia;
        copia.setProcessEnvironment(ambiente);
        copia.setProcessChannelMode(QProcess::MergedChannels);
        copia.start(QFileInfo(u"/proc/self/exe"_s).symLinkTarget(),
                    {u"--gtest_filter=ConfiguraSAT.EmptyPathFindsSatDllThroughTheLibrarySearch"_s});
        // The child gets 120 seconds; on timeout the error string is printed.
        ASSERT_TRUE(copia.waitForFinished(120000)) << copia.errorString().toStdString();
        EXPECT_EQ(copia.exitCode(), 0) << copia.readAll().toStdString();
        return;
    }

    DispositivoEmulado buscado(busca, ConfiguracaoEmulador::pronta());
    buscado.apagaLog();
    ASSERT_TRUE(QFile::copy(buscado.caminhoBiblioteca(), QDir(busca).filePath(u"SAT.DLL"_s)));
    // With an empty path, the set-up asks the loader for SAT.DLL by bare name, found through the
    // search path.
    alteraAparelho(u"CAMINHO_DLL"_s, QString());

    modSat->doConfiguraSAT(kSerie);
    modSat->doConfiguraSAT(kSerie);

    EXPECT_EQ(modSat->satDriver.NomeDLL, u"SAT.DLL"_s);
    EXPECT_TRUE(modSat->doAparelhoEstaLivre());
    EXPECT_EQ(buscado.linhasDoLog().filter(u"|ConsultarSAT("_s).size(), 1);
}

// Every log dated 90 days or more before today goes, however long the program was off; files that
// are not the driver's logs stay.
TEST_F(ConfiguraSAT, CleanUpDeletesEveryLogOfNinetyDaysAgoOrOlder)
{
    // The clock is frozen at 4 November 2023, and 90 days earlier is 6 August. So the logs of 4, 5
    // and 6 August and of 2021 go, while 7 August, the invalid date and the non-log file stay, and
    // today's log appears.
    const RelogioParado relogio(QDateTime(QDate(2023, 11, 4), QTime(10, 15)));
    QDir().mkpath(base.arquivo(u"Log"_s));
    const QStringList arquivos = {
        u"log_05082023.txt"_s, u"log_06082023.txt"_s, u"log_07082023.txt"_s,  u"log_04082023.txt"_s,
        u"log_01012021.txt"_s, u"log_99999999.txt"_s, u"notas_01012021.txt"_s};
    for (const QString& nome : arquivos)
        escreveArquivo(base.arquivo(u"Log/"_s + nome), "antigo\r\n");

    modSat->doConfiguraSAT(kSerie);

    EXPECT_EQ(arquivosSob(base.arquivo(u"Log"_s)),
              (QStringList{u"log_04112023.txt"_s, u"log_07082023.txt"_s, u"log_99999999.txt"_s,
                           u"notas_01012021.txt"_s}));

    // A program starting after a long time off cleans up before any device is set up.
    escreveArquivo(base.arquivo(u"Log/log_01022023.txt"_s), "antigo\r\n");
    // Constructing TdmSAT alone, with the clock still frozen, removes the old log.
    const TdmSAT recemIniciado(*modDados);
    EXPECT_FALSE(QFile::exists(base.arquivo(u"Log/log_01022023.txt"_s)));
}

TEST_F(ConfiguraSAT, CleanUpThatCannotDeleteIsIgnored)
{
    const RelogioParado relogio(QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
    // 90 days before 1 March 2024 is 2 December 2023; a folder of that name cannot be removed
    // as a file.
    const QString bloqueio = base.arquivo(u"Log/log_02122023.txt"_s);
    ASSERT_TRUE(QDir().mkpath(bloqueio + u"/dentro"_s));

    // The failed removal is ignored here, and the set-up, which also cleans logs, still succeeds
    // and leaves the folder in place.
    EXPECT_NO_THROW(modSat->doLimparLogSAT());
    EXPECT_EQ(mensagemDoSetUp(*modSat, kSerie), u"<sem falha>"_s);
    EXPECT_TRUE(QFileInfo(bloqueio).isDir());
}
