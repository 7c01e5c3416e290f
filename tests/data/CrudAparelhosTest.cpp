/*
 * Tests the TB_APARELHO_SAT table model the module exposes as qryCrudSAT, used both as a Qt item
 * model and as a dataset with Append, Edit, Post, Cancel and Delete. Post and Delete write to the
 * database at once. An edit writes only fields changed here, so values stored meanwhile by another
 * connection survive, and an edited AUTORIZACOES is not sent though an inserted one is. Database
 * errors arrive without a prefix and leave the edit open for another try. A row removed by someone
 * else makes Post and Delete raise. QAbstractItemModelTester watches each test and stops it at the
 * first break of the model contract.
 */
#include "ComBanco.h"
#include "common/Erro.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace
{

const QString ID = QStringLiteral("ID");
const QString SERIE = QStringLiteral("NUMERO_SERIE");

class CrudAparelhosTest : public ComBanco
{
protected:
    // crud is a reference into the module, which outlives it as a base-class member; the tester
    // attaches before any step, so every change is checked.
    CrudAparelhosTest()
        : crud(modulo.qryCrudSAT)
        , verificador(&crud, QAbstractItemModelTester::FailureReportingMode::Fatal)
    {
    }

    // Looks the name up in TCrudAparelhos::kColunas; gives -1 when it is not there.
    int colunaDe(const QString& nome) const
    {
        return static_cast<int>(TCrudAparelhos::kColunas.indexOf(nome));
    }

    TCrudAparelhos& crud;
    QAbstractItemModelTester verificador;
};

TEST_F(CrudAparelhosTest, ListaTodasAsLinhasComTodasAsColunas)
{
    // Both rows are listed whatever their STATUS, the inactive one included.
    AparelhoDeTeste a;
    a.status = QStringLiteral("I");
    const qint32 inativo = banco.insereAparelho(a);
    a.status = QStringLiteral("A");
    a.numeroSerie = QStringLiteral("2");
    banco.insereAparelho(a);

    crud.Open();
    EXPECT_EQ(crud.rowCount(), 2);
    EXPECT_EQ(crud.columnCount(), 10);
    QStringList ids;
    for (int r = 0; r < crud.rowCount(); ++r)
        ids.append(crud.data(crud.index(r, colunaDe(ID))).toString());
    EXPECT_TRUE(ids.contains(QString::number(inativo)));
    // largura gives each text column's size and 0 for AUTORIZACOES.
    EXPECT_EQ(crud.largura(SERIE), 20);
    EXPECT_EQ(crud.largura(QStringLiteral("CAMINHO_DLL")), 500);
    EXPECT_EQ(crud.largura(QStringLiteral("ASSINATURA")), 1000);
    EXPECT_EQ(crud.largura(QStringLiteral("AUTORIZACOES")), 0);
    // ID is read-only in the model, while other columns accept edits.
    EXPECT_FALSE(crud.flags(crud.index(0, colunaDe(ID))) & Qt::ItemIsEditable);
    EXPECT_TRUE(crud.flags(crud.index(0, colunaDe(SERIE))) & Qt::ItemIsEditable);
}

TEST_F(CrudAparelhosTest, AppendPostGravaNaHoraEPegaOIdDoBanco)
{
    crud.Open();
    // Append enters Inserindo with a null ID; Post inserts at once, fills ID from the database and
    // leaves STATUS at "A" though it was never set.
    crud.Append();
    EXPECT_EQ(crud.State(), TCrudAparelhos::TEstado::Inserindo);
    EXPECT_TRUE(crud.FieldByName(ID).IsNull());
    // setData on the current row, found with RecNo, is how a view types into the new row.
    ASSERT_TRUE(crud.setData(crud.index(crud.RecNo(), colunaDe(SERIE)), QStringLiteral("34536")));
    ASSERT_TRUE(crud.setData(crud.index(crud.RecNo(), colunaDe(QStringLiteral("AUTORIZACOES"))),
                             QStringLiteral("7")));
    crud.Post();

    EXPECT_EQ(crud.State(), TCrudAparelhos::TEstado::Navegando);
    const qint32 id = crud.FieldByName(ID).AsInteger();
    EXPECT_GT(id, 0);
    const QVariantMap linha = banco.aparelho(id);
    EXPECT_EQ(linha.value(SERIE).toString(), QStringLiteral("34536"));
    EXPECT_EQ(linha.value(QStringLiteral("AUTORIZACOES")).toInt(), 7);
    EXPECT_EQ(linha.value(QStringLiteral("STATUS")).toString(), QStringLiteral("A"));
    EXPECT_EQ(crud.data(crud.index(crud.RecNo(), colunaDe(ID))).toInt(), id);
}

TEST_F(CrudAparelhosTest, EditPostGravaSoALinhaEditada)
{
    AparelhoDeTeste a;
    const qint32 primeiro = banco.insereAparelho(a);
    a.numeroSerie = QStringLiteral("segundo");
    const qint32 segundo = banco.insereAparelho(a);

    crud.Open();
    // The break leaves the first inserted row current.
    for (crud.First(); !crud.Eof(); crud.Next())
        if (crud.FieldByName(ID).AsInteger() == primeiro)
            break;
    // setFieldValue alone switches to Editando, and nothing reaches the database until Post.
    crud.setFieldValue(QStringLiteral("CAMINHO_DLL"), TValor::deTexto(QStringLiteral("/novo.so")));
    EXPECT_EQ(crud.State(), TCrudAparelhos::TEstado::Editando);
    EXPECT_EQ(banco.aparelho(primeiro).value(QStringLiteral("CAMINHO_DLL")).toString(),
              QStringLiteral("/opt/sat/libsat.so"));
    crud.Post();
    EXPECT_EQ(banco.aparelho(primeiro).value(QStringLiteral("CAMINHO_DLL")).toString(),
              QStringLiteral("/novo.so"));
    EXPECT_EQ(banco.aparelho(segundo).value(QStringLiteral("CAMINHO_DLL")).toString(),
              QStringLiteral("/opt/sat/libsat.so"));
}

// A pass (or another window) writes to the row while it is open here: saving an edit of one
// field must not put back what was loaded for the others.
TEST_F(CrudAparelhosTest, EdicaoNaoDesfazOQueOutraConexaoGravouNaLinha)
{
    AparelhoDeTeste a;
    a.autorizacoes = 5;
    const qint32 id = banco.insereAparelho(a);
    crud.Open();
    // Another connection changes two columns after Open, so the model still holds 5 and the old
    // VERSAO.
    banco.executa(QStringLiteral("UPDATE TB_APARELHO_SAT SET AUTORIZACOES = 7, VERSAO = '0,08' "
                                 "WHERE ID = :ID"),
                  {{ID, id}});
    crud.setFieldValue(QStringLiteral("CODIGO_ATIVACAO"), TValor::deTexto(QStringLiteral("nova")));
    crud.Post();

    const QVariantMap linha = banco.aparelho(id);
    EXPECT_EQ(linha.value(QStringLiteral("CODIGO_ATIVACAO")).toString(), QStringLiteral("nova"));
    // Post sent only CODIGO_ATIVACAO, so the 7 written elsewhere remains.
    EXPECT_EQ(linha.value(QStringLiteral("AUTORIZACOES")).toInt(), 7);
    EXPECT_EQ(linha.value(QStringLiteral("VERSAO")).toString(), QStringLiteral("0,08"));
}

TEST_F(CrudAparelhosTest, ContagemEditadaNaListaNaoVaiParaOBanco)
{
    AparelhoDeTeste a;
    a.autorizacoes = 5;
    const qint32 id = banco.insereAparelho(a);
    crud.Open();
    // Both fields change, but only NUMERO_SERIE is saved and AUTORIZACOES stays 5.
    crud.setFieldValue(QStringLiteral("AUTORIZACOES"), TValor::deInteiro(0));
    crud.setFieldValue(SERIE, TValor::deTexto(QStringLiteral("34536")));
    crud.Post();
    EXPECT_EQ(banco.aparelho(id).value(SERIE).toString(), QStringLiteral("34536"));
    EXPECT_EQ(banco.aparelho(id).value(QStringLiteral("AUTORIZACOES")).toInt(), 5);
}

TEST_F(CrudAparelhosTest, CancelDesfazEdicaoEInclusaoSemGravar)
{
    const qint32 id = banco.insereAparelho();
    crud.Open();
    crud.Edit();
    crud.setFieldValue(SERIE, TValor::deTexto(QStringLiteral("mudado")));
    crud.Cancel();
    // Cancel brings back the loaded serial, the default one from AparelhoDeTeste.
    EXPECT_EQ(crud.FieldByName(SERIE).AsString(), QStringLiteral("900004019"));

    // Append shows a second row that Cancel removes, making the existing row current again with
    // nothing inserted.
    crud.Append();
    EXPECT_EQ(crud.rowCount(), 2);
    crud.Cancel();
    EXPECT_EQ(crud.rowCount(), 1);
    EXPECT_EQ(crud.FieldByName(ID).AsInteger(), id);
    EXPECT_EQ(banco.consulta(QStringLiteral("SELECT ID FROM TB_APARELHO_SAT")).size(), 1);
    EXPECT_EQ(banco.aparelho(id).value(SERIE).toString(), QStringLiteral("900004019"));
}

TEST_F(CrudAparelhosTest, DeleteApagaNaHora)
{
    const qint32 id = banco.insereAparelho();
    AparelhoDeTeste outro;
    outro.numeroSerie = QStringLiteral("fica");
    const qint32 fica = banco.insereAparelho(outro);
    crud.Open();
    // Moves to the row with id, failing instead of walking past the end.
    for (crud.First(); crud.FieldByName(ID).AsInteger() != id; crud.Next())
        ASSERT_FALSE(crud.Eof());
    // Delete removes the row from the table at once, and the remaining row becomes current.
    crud.Delete();
    EXPECT_TRUE(banco.aparelho(id).isEmpty());
    EXPECT_FALSE(banco.aparelho(fica).isEmpty());
    EXPECT_EQ(crud.rowCount(), 1);
    EXPECT_EQ(crud.FieldByName(ID).AsInteger(), fica);
}

TEST_F(CrudAparelhosTest, ErroDoBancoChegaSemPrefixoEMantemAEdicao)
{
    crud.Open();
    crud.Append();
    // 21 characters are more than NUMERO_SERIE's width of 20.
    crud.setFieldValue(SERIE, TValor::deTexto(QString(21, u'1')));
    try {
        crud.Post();
        FAIL() << "a serial number longer than its column was saved";
    } catch (const EVorantis& e) {
        // The message is the server's own, with no bracketed prefix like the queue errors.
        EXPECT_FALSE(e.mensagem().startsWith(u'[')) << e.what();
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("truncation"))) << e.what();
    }
    // The failed Post keeps Inserindo and the row, so a serial of 20 characters can be saved
    // without appending again, and only one row is stored.
    EXPECT_EQ(crud.State(), TCrudAparelhos::TEstado::Inserindo);
    crud.setFieldValue(SERIE, TValor::deTexto(QString(20, u'1')));
    crud.Post();
    EXPECT_EQ(banco.consulta(QStringLiteral("SELECT ID FROM TB_APARELHO_SAT")).size(), 1);
}

TEST_F(CrudAparelhosTest, LinhaApagadaPorOutroNaoSalvaEmSilencio)
{
    const qint32 id = banco.insereAparelho();
    crud.Open();
    // The row is removed behind the model: the edit's Post and then Delete must each raise instead
    // of passing without a change.
    banco.executa(QStringLiteral("DELETE FROM TB_APARELHO_SAT WHERE ID = :ID"), {{ID, id}});
    crud.setFieldValue(SERIE, TValor::deTexto(QStringLiteral("x")));
    EXPECT_THROW(crud.Post(), EVorantis);
    crud.Cancel();
    EXPECT_THROW(crud.Delete(), EVorantis);
}

TEST_F(CrudAparelhosTest, SetDataRecusaOutraLinhaDuranteEdicaoETextoEmColunaInteira)
{
    AparelhoDeTeste a;
    banco.insereAparelho(a);
    a.numeroSerie = QStringLiteral("b");
    banco.insereAparelho(a);
    crud.Open();
    // Editing row 0 starts an edit there; setData then returns false for another row, for text in
    // AUTORIZACOES and for the ID column.
    ASSERT_TRUE(crud.setData(crud.index(0, colunaDe(SERIE)), QStringLiteral("x")));
    EXPECT_FALSE(crud.setData(crud.index(1, colunaDe(SERIE)), QStringLiteral("y")));
    EXPECT_FALSE(crud.setData(crud.index(0, colunaDe(QStringLiteral("AUTORIZACOES"))),
                              QStringLiteral("muitas")));
    EXPECT_FALSE(crud.setData(crud.index(0, colunaDe(ID)), 99));
    // Cancel emits one dataChanged and restores the loaded serial.
    QSignalSpy mudou(&crud, &TCrudAparelhos::dataChanged);
    crud.Cancel();
    EXPECT_EQ(mudou.size(), 1);
    EXPECT_NE(crud.data(crud.index(0, colunaDe(SERIE))).toString(), QStringLiteral("x"));
}

TEST_F(CrudAparelhosTest, TitulosDasColunasPodemSerTrocados)
{
    crud.Open();
    const int coluna = colunaDe(QStringLiteral("AUTORIZACOES"));
    EXPECT_EQ(crud.headerData(coluna, Qt::Horizontal).toString(), QStringLiteral("AUTORIZACOES"));
    // setHeaderData replaces the default title, which is the column name.
    ASSERT_TRUE(crud.setHeaderData(coluna, Qt::Horizontal, QStringLiteral("EXECUÇÕES")));
    EXPECT_EQ(crud.headerData(coluna, Qt::Horizontal).toString(), QStringLiteral("EXECUÇÕES"));
}

} // namespace
