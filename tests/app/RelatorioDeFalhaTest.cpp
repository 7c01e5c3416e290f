/*
 * Tests RelatorioDeFalha: descreve names the type and message of a caught exception, monta builds
 * the report text, and grava writes it under the base folder's CrashReports folder and returns the
 * path. Passwords from the settings file, from registraSegredo, or written as key and value in the
 * message are masked before the text reaches the file. capturada turns any value into the
 * exception_ptr that descreve takes. PastaBaseDeTeste and DiretorioDeTrabalho give each test its
 * own base folder and settings file.
 */
#include "monitor/RelatorioDeFalha.h"

#include "common/Erro.h"
#include "support/Ambiente.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <stdexcept>

namespace
{

using namespace RelatorioDeFalha;

// Throwing and catching yields a std::exception_ptr holding an Excecao, as a real catch site would
// get.
template <typename Excecao> std::exception_ptr capturada(Excecao aExcecao)
{
    try {
        throw aExcecao;
    } catch (...) {
        return std::current_exception();
    }
}

TEST(RelatorioDeFalha, DescribesTheTypeAndMessageOfTheCaughtException)
{
    const TFalha propria = descreve(capturada(EVorantis(QStringLiteral("Sem conexão !"))));
    EXPECT_EQ(propria.tipo, QStringLiteral("EVorantis"));
    EXPECT_EQ(propria.mensagem, QStringLiteral("Sem conexão !"));

    const TFalha padrao = descreve(capturada(std::logic_error("lógica")));
    EXPECT_EQ(padrao.tipo, QStringLiteral("std::logic_error"));
    EXPECT_EQ(padrao.mensagem, QStringLiteral("lógica"));

    // A thrown int has no message; only its type name is reported.
    const TFalha estranha = descreve(capturada(12));
    EXPECT_EQ(estranha.tipo, QStringLiteral("int"));
    EXPECT_TRUE(estranha.mensagem.isEmpty());
}

TEST(RelatorioDeFalha, TheReportHoldsTimeThreadTypeMessageAndCallStack)
{
    PastaBaseDeTeste base;
    // pilhaDeChamadas is taken here in the test, so the report carries a real call stack.
    const QString texto = monta(descreve(capturada(EVorantis(QStringLiteral("quebrou aqui")))),
                                QStringLiteral("teste"), pilhaDeChamadas());
    // An empty path would mean the write failed.
    const QString caminho = grava(texto);

    ASSERT_FALSE(caminho.isEmpty());
    EXPECT_TRUE(caminho.startsWith(QDir(base.caminho()).filePath(QStringLiteral("CrashReports"))))
        << caminho.toStdString();
    const QString lido = QString::fromUtf8(conteudoDoArquivo(caminho));
    EXPECT_EQ(lido, texto);
    EXPECT_TRUE(lido.contains(QStringLiteral("Tipo da exceção: EVorantis")));
    EXPECT_TRUE(lido.contains(QStringLiteral("quebrou aqui")));
    EXPECT_TRUE(lido.contains(QStringLiteral("Thread: principal")));
    EXPECT_TRUE(lido.contains(QStringLiteral("Origem: teste")));
    // Only the date's shape is checked (two digits, two digits, four digits), since the moment
    // varies.
    EXPECT_TRUE(lido.contains(QRegularExpression(QStringLiteral("Data: \\d\\d/\\d\\d/\\d{4} "))));
    EXPECT_TRUE(lido.contains(QStringLiteral("#0 "))) << "glibc gives a call stack";
}

TEST(RelatorioDeFalha, TwoReportsInTheSameMomentGoToTwoFiles)
{
    PastaBaseDeTeste base;
    // Written back to back, both reports can share a timestamp. Distinct paths and contents show
    // that neither overwrote the other.
    const QString primeiro = grava(QStringLiteral("um"));
    const QString segundo = grava(QStringLiteral("dois"));
    ASSERT_FALSE(primeiro.isEmpty());
    ASSERT_FALSE(segundo.isEmpty());
    EXPECT_NE(primeiro, segundo);
    EXPECT_EQ(conteudoDoArquivo(primeiro), QByteArray("um"));
    EXPECT_EQ(conteudoDoArquivo(segundo), QByteArray("dois"));
}

struct CasoDeSegredo {
    const char* nome;
    QString mensagem;
    QString segredo;
};

class SemSegredosTest : public ::testing::TestWithParam<CasoDeSegredo>
{
};

// The settings file of the working directory names the database password under a key the
// persistence module chose; the module also registers the password it connected with.
TEST_P(SemSegredosTest, NoPasswordReachesTheReportFile)
{
    DiretorioDeTrabalho trabalho;
    // Passwords come from two keys in different sections plus one registered by hand; the
    // key-and-value cases carry theirs inside the message.
    trabalho.escreveConfig("[CONEXAO]\r\nDATABASE=/dados/CUPOM.FDB\r\nSENHA_BANCO=ConfSecreta1\r\n"
                           "[OUTRA]\r\nDB_PASSWORD = outra-senha-2\r\n");
    registraSegredo(QStringLiteral("Registrada#3"));
    PastaBaseDeTeste base;

    // The password rides only in the message; origin and call stack carry none.
    const QString texto = monta({QStringLiteral("EVorantis"), GetParam().mensagem},
                                QStringLiteral("teste"), pilhaDeChamadas());
    const QString lido = QString::fromUtf8(conteudoDoArquivo(grava(texto)));

    ASSERT_FALSE(lido.isEmpty());
    EXPECT_FALSE(lido.contains(GetParam().segredo)) << lido.toStdString();
    // The asterisks show the password was replaced, not the whole message dropped.
    EXPECT_TRUE(lido.contains(QStringLiteral("********")));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, SemSegredosTest,
    ::testing::Values(
        CasoDeSegredo{"doArquivo", QStringLiteral("login falhou com ConfSecreta1"),
                      QStringLiteral("ConfSecreta1")},
        CasoDeSegredo{"deOutraSecao", QStringLiteral("usando outra-senha-2 agora"),
                      QStringLiteral("outra-senha-2")},
        CasoDeSegredo{"registrada", QStringLiteral("[ERRO]: \r\nRegistrada#3 recusada"),
                      QStringLiteral("Registrada#3")},
        CasoDeSegredo{"chaveIgual", QStringLiteral("user=SYSDBA password=xyzzy99 host"),
                      QStringLiteral("xyzzy99")},
        CasoDeSegredo{"chaveDoisPontos", QStringLiteral("Senha: \"com espaco\" recusada"),
                      QStringLiteral("com espaco")},
        CasoDeSegredo{"chaveMinuscula", QStringLiteral("senha_sysdba=abc123;role=x"),
                      QStringLiteral("abc123")}),
    [](const auto& aInfo) { return std::string(aInfo.param.nome); });

TEST(RelatorioDeFalha, TextWithoutPasswordsIsKeptAsItIs)
{
    DiretorioDeTrabalho trabalho;
    const QString texto = QStringLiteral("Your user name and password are not defined");
    // A text that mentions passwords without any value stays unchanged.
    EXPECT_EQ(semSegredos(texto), texto);
}

} // namespace
