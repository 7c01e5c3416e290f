/*
 * Checks that TTextoSql::analisa replaces each named parameter written as a colon and a name with
 * a positional "?" only outside string literals, double-quoted identifiers and comments, and
 * leaves all other text as it was. Each case gives an input and three expected results: the
 * positional text, the names in the order of their "?" markers (repeats kept), and the distinct
 * names. Every expected name is upper case, so names are matched without regard to case.
 */
#include "data/TextoSql.h"

#include "support/Ambiente.h"

#include <gtest/gtest.h>

namespace
{

// nome doubles as the gtest case name, so it must be unique and use only letters, digits and
// underscores. nomesPorPosicao has one entry per "?", in order. nomes keeps each name once, in
// first-seen order: "nomeComDigitosESublinhado" expects NUMERO_SERIE2 before A_1, which is not
// alphabetical.
struct CasoTexto {
    const char* nome;
    QString texto;
    QString posicional;
    QStringList nomesPorPosicao;
    QStringList nomes;
};

// Only the case name is printed, so a failure names its case instead of dumping the QString
// fields.
void PrintTo(const CasoTexto& caso, std::ostream* saida)
{
    *saida << caso.nome;
}

class TextoSqlTest : public ::testing::TestWithParam<CasoTexto>
{
};

TEST_P(TextoSqlTest, TrocaNomesPorPosicoesSoForaDeAspasEComentarios)
{
    const CasoTexto& caso = GetParam();
    const TTextoSql r = TTextoSql::analisa(caso.texto);
    EXPECT_EQ(r.posicional, caso.posicional);
    EXPECT_EQ(r.nomesPorPosicao, caso.nomesPorPosicao);
    EXPECT_EQ(r.nomes, caso.nomes);
}

// Shared expected names, already upper-cased as analisa is expected to return them.
const QString A = QStringLiteral("A");
const QString ID = QStringLiteral("ID");
const QString TIPO = QStringLiteral("TIPO");

INSTANTIATE_TEST_SUITE_P(
    Casos, TextoSqlTest,
    ::testing::Values(CasoTexto{"semParametros",
                                QStringLiteral("SELECT 1 FROM RDB$DATABASE"),
                                QStringLiteral("SELECT 1 FROM RDB$DATABASE"),
                                {},
                                {}},
                      CasoTexto{"doisNomes",
                                QStringLiteral("UPDATE T SET A = :A WHERE ID = :ID"),
                                QStringLiteral("UPDATE T SET A = ? WHERE ID = ?"),
                                {A, ID},
                                {A, ID}},
                      CasoTexto{"nomeRepetidoEMinusculo",
                                QStringLiteral("SELECT :id, :Id FROM T WHERE X = :ID"),
                                QStringLiteral("SELECT ?, ? FROM T WHERE X = ?"),
                                {ID, ID, ID},
                                {ID}},
                      CasoTexto{"dentroDeAspas",
                                QStringLiteral("SELECT ':NAO', 'it''s :NAO' FROM T WHERE A=:A"),
                                QStringLiteral("SELECT ':NAO', 'it''s :NAO' FROM T WHERE A=?"),
                                {A},
                                {A}},
                      CasoTexto{"identificadorCitado",
                                QStringLiteral("SELECT \":X\" FROM T WHERE A=:A"),
                                QStringLiteral("SELECT \":X\" FROM T WHERE A=?"),
                                {A},
                                {A}},
                      CasoTexto{
                          "comentarios",
                          QStringLiteral("SELECT 1 -- :NAO\nFROM T /* :NAO */ WHERE TIPO=:TIPO"),
                          QStringLiteral("SELECT 1 -- :NAO\nFROM T /* :NAO */ WHERE TIPO=?"),
                          {TIPO},
                          {TIPO}},
                      CasoTexto{"comentarioSemFim",
                                QStringLiteral("SELECT :A /* :NAO"),
                                QStringLiteral("SELECT ? /* :NAO"),
                                {A},
                                {A}},
                      CasoTexto{"doisPontosSemNome",
                                QStringLiteral("SELECT ':' || :A FROM T WHERE B = : C"),
                                QStringLiteral("SELECT ':' || ? FROM T WHERE B = : C"),
                                {A},
                                {A}},
                      CasoTexto{"nomeComDigitosESublinhado",
                                QStringLiteral("UPDATE T SET X = :NUMERO_SERIE2 WHERE Y=:a_1"),
                                QStringLiteral("UPDATE T SET X = ? WHERE Y=?"),
                                {QStringLiteral("NUMERO_SERIE2"), QStringLiteral("A_1")},
                                {QStringLiteral("NUMERO_SERIE2"), QStringLiteral("A_1")}}),
    [](const auto& info) { return std::string(info.param.nome); });

} // namespace
