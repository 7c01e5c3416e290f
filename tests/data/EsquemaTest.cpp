/*
 * Checks the database creation script run through BancoDeTeste and the resulting schema, reading
 * everything from isql's text output. The first test requires the WIN1252 character set and
 * requires that running the script again leaves the file byte-for-byte unchanged with its row
 * intact. The second requires that a file which is not a database is left untouched. The third
 * requires that the queue filter is planned on IX_TB_CUPOM_FILA.
 */
#include "data/DataModule.h"
#include "data/Letras.h"
#include "support/Ambiente.h"
#include "support/BancoDeTeste.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace
{

TEST(EsquemaTest, ScriptCriaOBancoEmWin1252ENuncaMexeNumArquivoExistente)
{
    PastaDeTeste pasta;
    const QString arquivo = pasta.arquivo(QStringLiteral("CUPOM.FDB"));
    BancoDeTeste::criaComScript(arquivo);
    ASSERT_TRUE(QFileInfo::exists(arquivo));

    // SET LIST ON prints one "NAME value" line per column. The insert and commit leave one row, so
    // the second run can show that data survived.
    const QString saida = BancoDeTeste::isqlEm(
        arquivo, QStringLiteral("SET LIST ON;\nSELECT TRIM(RDB$CHARACTER_SET_NAME) AS CHARSET "
                                "FROM RDB$DATABASE;\nINSERT INTO TB_CUPOM (TIPO_CUPOM) VALUES "
                                "('V');\nCOMMIT;\n"));
    EXPECT_TRUE(saida.contains(QStringLiteral("WIN1252"))) << saida.toStdString();

    // The second run must not change a single byte. A count of 1 confirms the row is still there,
    // and DROP DATABASE then removes the file.
    const QByteArray antes = conteudoDoArquivo(arquivo);
    BancoDeTeste::criaComScript(arquivo);
    EXPECT_EQ(conteudoDoArquivo(arquivo), antes);
    const QString contagem = BancoDeTeste::isqlEm(
        arquivo,
        QStringLiteral("SET LIST ON;\nSELECT COUNT(*) AS N FROM TB_CUPOM;\nDROP DATABASE;\n"));
    EXPECT_TRUE(contagem.contains(QRegularExpression(QStringLiteral("N +1"))))
        << contagem.toStdString();
}

TEST(EsquemaTest, ScriptRecusaArquivoQueNaoSejaBancoSemTocarNele)
{
    PastaDeTeste pasta;
    const QString arquivo = pasta.arquivo(QStringLiteral("CUPOM.FDB"));
    escreveArquivo(arquivo, QByteArrayLiteral("not a database"));
    BancoDeTeste::criaComScript(arquivo);
    EXPECT_EQ(conteudoDoArquivo(arquivo), QByteArrayLiteral("not a database"));
}

TEST(EsquemaTest, FilaUsaOIndiceEmVezDeLerATabelaInteira)
{
    DiretorioDeTrabalho diretorio;
    BancoDeTeste banco;
    // SET PLANONLY ON makes isql print the plan without running the query. NATURAL in the plan
    // would mean a scan of the whole table.
    const QString plano = banco.isql(
        QStringLiteral("SET PLANONLY ON;\nSELECT ID FROM TB_CUPOM WHERE TIPO_CUPOM = 'V' AND "
                       "STATUS_PROCESSAMENTO = 'A' AND XML_ENVIADO <> '';\n"));
    EXPECT_TRUE(plano.contains(QStringLiteral("IX_TB_CUPOM_FILA"))) << plano.toStdString();
    EXPECT_FALSE(plano.contains(QStringLiteral("NATURAL"))) << plano.toStdString();
}

} // namespace
