/*
 * Checks that each database operation of the module reports a failure as an EVorantis whose
 * message starts with that operation's own bracketed prefix. A table of named cases, each pairing
 * a call on the module with its expected prefix, feeds a parameterised fixture that breaks the
 * database in two ways: by dropping the three tables, or by pointing the connection setting at a
 * file that was never created. Two more tests push text parameters past their column width and
 * past 64 KB, and require a truncation error that leaves the row unchanged. A last test checks
 * that trailing blanks beyond the column are trimmed.
 */
#include "ComBanco.h"
#include "common/Erro.h"
#include "config/HelperIni.h"
#include "data/ResultadoCupom.h"

#include <functional>

namespace
{

// One row of the table: the name used as the test's suffix, the call to make, and the prefix its
// error must start with.
struct CasoErro {
    const char* nome;
    std::function<void(Tdm&)> operacao;
    QString prefixo;
};

// Makes gtest print a case by its name rather than dumping its raw bytes.
void PrintTo(const CasoErro& caso, std::ostream* saida)
{
    *saida << caso.nome;
}

// These prefixes are shared by several cases: kFila by the three loading calls, kFinalizar by both
// finalising calls, and kEmAndamento by both in-progress reads.
const QString kFila = QStringLiteral("[ERRO AO CONSULTAR FILA]: ");
const QString kFinalizar = QStringLiteral("[ERRO AO ATUALIZAR DADOS CUPOM]: ");
const QString kEmAndamento = QStringLiteral("[ERRO AO CONSULTAR CUPONS EM ANDAMENTO]: ");

// Only the key varies between calls, so a test can control the length of that one text parameter
// while every other field stays short and fixed.
TResultadoCupom autorizacao(const QString& aChave)
{
    TResultadoCupom r;
    r.numero = 1;
    r.serie = 900004019;
    r.sessao = 1;
    r.retorno = 6000;
    r.chave = aChave;
    r.xml = QStringLiteral("x");
    r.mensagem = QStringLiteral("m");
    return r;
}

// The vector is a function-local static, so it is built once, when ValuesIn reads it while the
// instantiation is registered. The cases use ID 1 because the database is broken before the call,
// so no row needs to exist.
const std::vector<CasoErro>& operacoes()
{
    static const std::vector<CasoErro> lista = {
        {"carregaFila", [](Tdm& m) { m.doCarregaFila(QStringLiteral("V")); }, kFila},
        {"carregaAparelhos", [](Tdm& m) { m.doCarregaAparelhos(); }, kFila},
        {"carregaAparelhoEspecifico",
         [](Tdm& m) { m.doCarregaAparelhoEspecifico(QStringLiteral("1")); }, kFila},
        {"mudaCupomEmEspera", [](Tdm& m) { m.doMudaCupomEmEspera(1, ComBanco::maisUmaTentativa); },
         QStringLiteral("[ERRO AO INCREMENTAR TENTATIVAS]: ")},
        {"reservaCupom",
         [](Tdm& m) { m.fila.reserva(1, QStringLiteral("V"), QStringLiteral("900004019"), 1); },
         QStringLiteral("[ERRO AO RESERVAR CUPOM]: ")},
        {"finalizaCupom",
         [](Tdm& m) { m.fila.finaliza(1, 1, autorizacao(QStringLiteral("c")), true); }, kFinalizar},
        {"finalizaCupomEmPartes",
         [](Tdm& m) {
             m.fila.finalizaEmPartes(1, 1, autorizacao(QStringLiteral("c")), true,
                                     QStringLiteral("m"));
         },
         kFinalizar},
        {"finalizaCupomComErro",
         [](Tdm& m) { m.fila.finalizaComErro(1, 1, QStringLiteral("m"), true); },
         QStringLiteral("[ERRO AO ATUALIZAR STATUS PROCESSAMENTO]: ")},
        {"liberaCupom", [](Tdm& m) { m.fila.libera(1, 1); },
         QStringLiteral("[ERRO AO LIBERAR CUPOM]: ")},
        {"documentoDoCupom", [](Tdm& m) { m.fila.documento(1); }, kEmAndamento},
        {"cuponsEmAndamento", [](Tdm& m) { m.fila.emAndamento(); }, kEmAndamento},
    };
    return lista;
}

// Joins ComBanco's database setup with the case parameter and adds nothing of its own.
class ErrosTest : public ComBanco, public ::testing::WithParamInterface<CasoErro>
{
};

// The message is the prefix, a line break, then the driver's own text.
void esperaPrefixo(const CasoErro& caso, Tdm& modulo, const QString& trecho)
{
    // If the operation returns normally, the test fails. An exception of any other type escapes,
    // and gtest reports it as an error.
    try {
        caso.operacao(modulo);
        FAIL() << caso.nome << " succeeded";
    } catch (const EVorantis& e) {
        // The prefix must be followed directly by CRLF, for example "[ERRO AO LIBERAR CUPOM]:
        // \r\n".
        const QString esperado = caso.prefixo + QStringLiteral("\r\n");
        EXPECT_TRUE(e.mensagem().startsWith(esperado)) << e.what();
        // The text after the line break must not open with another bracket, which checks that no
        // second prefix was stacked onto the driver's text.
        EXPECT_FALSE(e.mensagem().mid(esperado.size()).startsWith(QStringLiteral("["))) << e.what();
        // The fragment is matched case-insensitively anywhere in the message.
        EXPECT_TRUE(e.mensagem().contains(trecho, Qt::CaseInsensitive)) << e.what();
    }
}

TEST_P(ErrosTest, TabelaInexistenteDaOPrefixoDaOperacao)
{
    // All three tables are dropped, so every operation fails on whichever table it touches first.
    for (const char* tabela : {"TB_CUPOM", "TB_APARELHO_SAT", "TB_CUPOM_EM_ANDAMENTO"})
        banco.executa(QStringLiteral("DROP TABLE %1").arg(QString::fromLatin1(tabela)));
    esperaPrefixo(GetParam(), modulo, QStringLiteral("Table unknown"));
}

TEST_P(ErrosTest, BancoInexistenteDaOPrefixoDaOperacao)
{
    // The ini connection section now names a file in the working directory that does not exist.
    // The expected fragment is that file name as it appears in the driver's error.
    THelperIni::doGravaString(ChavesIni::kSecaoConexao, ChavesIni::kDatabase,
                              diretorio.arquivo(QStringLiteral("SUMIU.FDB")));
    esperaPrefixo(GetParam(), modulo, QStringLiteral("SUMIU.FDB"));
}

// Each instance is named after its case, for example
// Operacoes/ErrosTest.TabelaInexistenteDaOPrefixoDaOperacao/liberaCupom.
INSTANTIATE_TEST_SUITE_P(Operacoes, ErrosTest, ::testing::ValuesIn(operacoes()),
                         [](const auto& info) { return std::string(info.param.nome); });

// A text of 64 KB or more no longer fits the 16-bit length of a text parameter: it must fail like
// any text too long for its column, never leave the statement reading the wrong values.
class TextoLongoTest : public ComBanco
{
};

TEST_F(TextoLongoTest, TextoMaiorQueAColunaFalhaComOPrefixoDaOperacao)
{
    // The coupon is reserved first so that finalising reaches the write. The snapshot is taken
    // after the reservation.
    const qint32 id = banco.insereCupom();
    ASSERT_TRUE(modulo.fila.reserva(id, QStringLiteral("V"), QStringLiteral("900004019"), 1));
    const QVariantMap antes = banco.cupom(id);
    // Size 61 is one past the 60-character column seen in the last test. If a length were cut to
    // 16 bits, 65536 would read as 0, 65546 as 10 and 131071 as 65535.
    for (const qsizetype tamanho : {61, 32766, 65535, 65536, 65546, 131071}) {
        SCOPED_TRACE(tamanho);
        CasoErro caso{"finalizaCupom",
                      [id, tamanho](Tdm& m) {
                          // The key is tamanho copies of '9'.
                          m.fila.finaliza(id, 1, autorizacao(QString(tamanho, u'9')), true);
                      },
                      kFinalizar};
        esperaPrefixo(caso, modulo, QStringLiteral("truncation"));
        // After every failed attempt the row must still equal the snapshot, so a failing finalise
        // writes nothing.
        EXPECT_EQ(banco.cupom(id), antes);
    }
}

TEST_F(TextoLongoTest, ConsultaComTextoLongoFalhaEmVezDeNaoAcharNada)
{
    // A device row exists, so the test can tell an error apart from a lookup that merely returns
    // no rows.
    banco.insereAparelho();
    // 65545 is 9 more than 65536, so a length kept in 16 bits would read as 9.
    for (const qsizetype tamanho : {21, 65535, 65545}) {
        SCOPED_TRACE(tamanho);
        CasoErro caso{"carregaAparelhoEspecifico",
                      [tamanho](Tdm& m) { m.doCarregaAparelhoEspecifico(QString(tamanho, u'9')); },
                      QStringLiteral("[ERRO AO CONSULTAR FILA]: ")};
        esperaPrefixo(caso, modulo, QStringLiteral("truncation"));
    }
}

// The server keeps blanks up to the column's length and drops those beyond it.
TEST_F(TextoLongoTest, BrancosAlemDaColunaSaoAparadosComoOServidorFaria)
{
    const qint32 id = banco.insereCupom();
    // The key is 44 sevens followed by 70000 blanks, which is over 64 KB in total. The expected
    // column value is 44 sevens padded with 16 blanks to 60 characters.
    const QString chave = QString(44, u'7');
    ASSERT_TRUE(modulo.fila.reserva(id, QStringLiteral("V"), QStringLiteral("900004019"), 1));
    modulo.fila.finaliza(id, 1, autorizacao(chave + QString(70000, u' ')), true);
    EXPECT_EQ(banco.cupom(id).value(QStringLiteral("CHAVE")).toString(), chave.leftJustified(60));
}

} // namespace
