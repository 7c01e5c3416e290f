/*
 * Tests TConsulta by itself on a TConexao given the test database's path and credentials by hand.
 * It covers opening a closed connection on demand and one named parameter used in two places. It
 * also covers server types read as numbers or text, walking rows with First, Next and Eof, and an
 * EVorantis with a message for each misuse. A failure in one assignment undoes the whole
 * statement. The members build in order, so the database exists first and the query is built on an
 * already constructed connection.
 */
#include "data/Consulta.h"

#include "common/Erro.h"
#include "data/Conexao.h"
#include "support/Ambiente.h"
#include "support/BancoDeTeste.h"

#include <gtest/gtest.h>

namespace
{

// The statement layer on its own, on a connection opened by hand.
class ConsultaTest : public ::testing::Test
{
protected:
    // Only sets the path and credentials; nothing connects until a statement opens, which the
    // first test relies on to count one connect.
    ConsultaTest()
    {
        conexao.setDatabase(banco.caminho());
        conexao.setUserName(BancoDeTeste::usuario());
        conexao.setPassword(BancoDeTeste::senha());
    }

    DiretorioDeTrabalho diretorio;
    BancoDeTeste banco;
    TConexao conexao;
    TConsulta consulta{conexao};
};

TEST_F(ConsultaTest, AbreAConexaoFechadaEChamaOEventoACadaTentativa)
{
    int chamadas = 0;
    // BeforeConnect fires only when Open finds the connection closed: the second Open reuses it,
    // and after Close the next Open reconnects, giving counts of 1 and then 2.
    conexao.BeforeConnect = [&](TConexao&) {
        ++chamadas;
    };
    consulta.setSQL(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
    consulta.Open();
    consulta.Open();
    EXPECT_EQ(chamadas, 1);
    conexao.Close();
    consulta.Open();
    EXPECT_EQ(chamadas, 2);
}

TEST_F(ConsultaTest, MesmoNomeEmDuasPosicoesRecebeOMesmoValor)
{
    // ":V" and ":v" make one parameter, so names match ignoring case and both places take "ab",
    // giving "ab-ab".
    consulta.setSQL(QStringLiteral("SELECT CAST(:V AS VARCHAR(5)) || '-' || CAST(:v AS VARCHAR(5)) "
                                   "AS DUAS FROM RDB$DATABASE"));
    ASSERT_EQ(consulta.Params().size(), 1);
    consulta.ParamByName(QStringLiteral("V")).setAsString(QStringLiteral("ab"));
    consulta.Open();
    EXPECT_EQ(consulta.FieldByName(QStringLiteral("DUAS")).AsString(), QStringLiteral("ab-ab"));
}

TEST_F(ConsultaTest, TiposDoServidorChegamComoNumeroOuTexto)
{
    consulta.setSQL(QStringLiteral(
        "SELECT CAST(12.5 AS NUMERIC(10,2)) AS DINHEIRO, CAST(9000000000 AS BIGINT) AS GRANDE, "
        "CAST('AB' AS CHAR(5)) AS FIXO, DATE '2024-02-29' AS DIA, TRUE AS VERDADE, "
        "CAST(NULL AS INTEGER) AS NADA FROM RDB$DATABASE"));
    consulta.Open();
    // NUMERIC comes back as text with a comma and no trailing zero, so 12.50 reads "12,5".
    EXPECT_EQ(consulta.FieldByName(QStringLiteral("DINHEIRO")).AsString(), QStringLiteral("12,5"));
    EXPECT_EQ(consulta.FieldByName(QStringLiteral("GRANDE")).AsLargeInt(), 9000000000LL);
    // CHAR(5) padding is trimmed, so the value reads "AB" and not "AB" followed by three spaces.
    EXPECT_EQ(consulta.FieldByName(QStringLiteral("FIXO")).AsString(), QStringLiteral("AB"));
    EXPECT_EQ(consulta.FieldByName(QStringLiteral("DIA")).AsString(), QStringLiteral("2024-02-29"));
    EXPECT_EQ(consulta.FieldByName(QStringLiteral("VERDADE")).AsString(), QStringLiteral("TRUE"));
    EXPECT_TRUE(consulta.FieldByName(QStringLiteral("NADA")).IsNull());
    // A null integer reads as 0 while IsNull stays true; text that is not a number raises instead
    // of giving 0.
    EXPECT_EQ(consulta.FieldByName(QStringLiteral("NADA")).AsInteger(), 0);
    EXPECT_THROW(consulta.FieldByName(QStringLiteral("FIXO")).AsInteger(), EVorantis);
}

TEST_F(ConsultaTest, PercorreAteOFimSemPerderALinhaAtual)
{
    for (int i = 0; i < 3; ++i)
        banco.insereCupom();
    consulta.setSQL(QStringLiteral("SELECT ID FROM TB_CUPOM ORDER BY ID"));
    consulta.Open();
    // RecNo counts from zero, so the first row right after Open is 0.
    EXPECT_EQ(consulta.RecNo(), 0);
    QList<int> ids;
    // The loop ends with Eof true, yet the current row stays on the last one, as the next check
    // reads.
    for (; !consulta.Eof(); consulta.Next())
        ids.append(consulta.FieldByName(QStringLiteral("ID")).AsInteger());
    EXPECT_EQ(ids.size(), 3);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(consulta.FieldByName(QStringLiteral("ID")).AsInteger(), ids.last());
    consulta.First();
    EXPECT_FALSE(consulta.Eof());
    EXPECT_EQ(consulta.FieldByName(QStringLiteral("ID")).AsInteger(), ids.first());
}

// A statement and an action on it that must raise EVorantis with a non-empty message.
struct CasoUsoErrado {
    const char* nome;
    QString sql;
    std::function<void(TConsulta&)> acao;
};

void PrintTo(const CasoUsoErrado& caso, std::ostream* saida)
{
    *saida << caso.nome;
}

// Reuses the fixture so each case gets its own database and connection.
class UsoErradoTest : public ConsultaTest, public ::testing::WithParamInterface<CasoUsoErrado>
{
};

TEST_P(UsoErradoTest, LevantaEVorantisComMensagem)
{
    consulta.setSQL(GetParam().sql);
    try {
        GetParam().acao(consulta);
        FAIL() << "no error";
    } catch (const EVorantis& e) {
        EXPECT_FALSE(e.mensagem().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, UsoErradoTest,
    ::testing::Values(
        CasoUsoErrado{"parametroInexistente", QStringLiteral("SELECT 1 FROM RDB$DATABASE"),
                      [](TConsulta& q) {
                          // Asking for a parameter the text does not have raises.
                          q.ParamByName(QStringLiteral("X"));
                      }},
        CasoUsoErrado{"textoVazio", QString(),
                      [](TConsulta& q) {
                          // Open with empty statement text raises.
                          q.Open();
                      }},
        CasoUsoErrado{"openDeUpdate", QStringLiteral("UPDATE TB_CUPOM SET TENTATIVAS = 1"),
                      [](TConsulta& q) {
                          // Open needs a statement that returns rows; an UPDATE raises.
                          q.Open();
                      }},
        CasoUsoErrado{"campoInexistente", QStringLiteral("SELECT 1 AS UM FROM RDB$DATABASE"),
                      [](TConsulta& q) {
                          q.Open();
                          q.FieldByName(QStringLiteral("DOIS"));
                      }},
        CasoUsoErrado{"campoDeConsultaFechada", QStringLiteral("SELECT 1 AS UM FROM RDB$DATABASE"),
                      [](TConsulta& q) {
                          // FieldByName before Open raises, even for a column the SELECT has.
                          q.FieldByName(QStringLiteral("UM"));
                      }},
        CasoUsoErrado{"sqlInvalido", QStringLiteral("SELEC 1"),
                      [](TConsulta& q) {
                          q.Open();
                      }},
        CasoUsoErrado{"textoEmColunaInteira", QStringLiteral("UPDATE TB_CUPOM SET TENTATIVAS = :T"),
                      [](TConsulta& q) {
                          // Non-numeric text for an integer column must end in an error by the
                          // time ExecSQL has run.
                          q.ParamByName(QStringLiteral("T")).setAsString(QStringLiteral("abc"));
                          q.ExecSQL();
                      }}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(ConsultaTest, FalhaNoMeioDesfazOComandoInteiro)
{
    const qint32 id = banco.insereCupom();
    consulta.setSQL(
        QStringLiteral("UPDATE TB_CUPOM SET TENTATIVAS = 1, CHAVE = :CHAVE WHERE ID = :ID"));
    consulta.ParamByName(QStringLiteral("ID")).setAsInteger(id);
    // 61 characters are more than CHAVE holds, so the statement fails although TENTATIVAS = 1 is
    // listed first.
    consulta.ParamByName(QStringLiteral("CHAVE")).setAsString(QString(61, u'9'));
    EXPECT_THROW(consulta.ExecSQL(), EVorantis);
    // TENTATIVAS is still null, so no part of the update was kept.
    EXPECT_FALSE(banco.cupom(id).value(QStringLiteral("TENTATIVAS")).isValid());
    // The failed statement does not drop the connection.
    EXPECT_TRUE(conexao.Connected());
}

} // namespace
