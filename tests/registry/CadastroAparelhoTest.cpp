/*
 * GUI tests for the window that lists SAT device rows in a grid and binds its edit fields to the
 * current row. They run on the ComJanela fixture, which supplies the test database (banco), a file
 * area (arquivos), the module and its datasets (modulo), and the window (frm). Each test seeds
 * TB_APARELHO_SAT through banco and opens the window with abre. It drives widgets by object name
 * (btn7 adds, btn9 saves, btn8 deletes, btn6 picks a file), then checks the dataset state, the
 * grid, the fields and the stored rows. Dialog answers are queued in respostas before the click
 * that raises them, and respostas also records each dialog shown.
 */
#include "ComJanela.h"
#include "gui/Estilo.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace
{

using Mensagens::Tipo;
using TEstado = TCrudAparelhos::TEstado;

// Compared word for word with the question the delete button raises.
const QString kPerguntaExcluir = QStringLiteral("Deseja excluir esse Aparelho ?");

class CadastroAparelhoTest : public ComJanela
{
protected:
    // A library file that exists, as a device maker's would.
    QString biblioteca(const QString& nome = QStringLiteral("libsat.so")) const
    {
        QString caminho = arquivos.arquivo(nome);
        // The literal is split so that the \x7F escape does not take the following E and F as more
        // hex digits. The file then begins with the ELF header bytes.
        escreveArquivo(caminho, "\x7F"
                                "ELF");
        return caminho;
    }

    // Seeds a row that has a real library file, so a row in use passes the library check on save.
    // Returns the new row's id for banco.aparelho lookups.
    qint32 aparelho(const QString& serie, qint64 autorizacoes = 0,
                    const QString& status = QStringLiteral("A"))
    {
        AparelhoDeTeste linha;
        linha.numeroSerie = serie;
        linha.autorizacoes = autorizacoes;
        linha.status = status;
        linha.caminhoDll = biblioteca();
        return banco.insereAparelho(linha);
    }

    // Reads the six bound controls in a fixed order. The checkbox is turned into words so a
    // mismatch reads plainly in the failure output.
    QStringList mostrado() const
    {
        return {campo<QLineEdit>("dbedtNumeroSerie")->text(),
                campo<QLineEdit>("dbedtCodigoAtivacao")->text(),
                campo<QLineEdit>("dbedtCaminhoDLL")->text(),
                campo<QComboBox>("dbcbbModeloDLL")->currentText(),
                campo<QComboBox>("dbcbbVersaoLayout")->currentText(),
                campo<QCheckBox>("dbchkSTATUS")->isChecked() ? QStringLiteral("em uso")
                                                             : QStringLiteral("parado")};
    }
};

TEST_F(CadastroAparelhoTest, ShowsEveryRowAndBindsTheFieldsToTheSelectedOne)
{
    AparelhoDeTeste primeiro;
    primeiro.numeroSerie = QStringLiteral("34536");
    primeiro.autorizacoes = 12;
    primeiro.caminhoDll = QStringLiteral("/opt/sat/um.so");
    primeiro.chamadaDll = QStringLiteral("CODEC");
    primeiro.codigoAtivacao = QStringLiteral("senha-1");
    primeiro.versao = QStringLiteral("0,07");
    banco.insereAparelho(primeiro);
    AparelhoDeTeste segundo;
    segundo.numeroSerie = QStringLiteral("900004019");
    segundo.status = QStringLiteral("I");
    segundo.caminhoDll = QStringLiteral("/opt/sat/dois.so");
    segundo.chamadaDll = QStringLiteral("STDCALL");
    segundo.codigoAtivacao = QStringLiteral("senha-2");
    segundo.versao = QStringLiteral("0,08");
    banco.insereAparelho(segundo);

    abre();
    EXPECT_TRUE(modulo.qryCrudSAT.Active());
    // Grid columns run executions, serial, layout version, DLL path. The second row had no
    // executions set and shows 0.
    EXPECT_EQ(linhasDaGrade(), (QList<QStringList>{
                                   {QStringLiteral("12"), QStringLiteral("34536"),
                                    QStringLiteral("0,07"), QStringLiteral("/opt/sat/um.so")},
                                   {QStringLiteral("0"), QStringLiteral("900004019"),
                                    QStringLiteral("0,08"), QStringLiteral("/opt/sat/dois.so")},
                               }));
    // Right after opening, the first row is current and the fields show its values, including the
    // CODEC convention and a checked box for status A.
    EXPECT_EQ(mostrado(), (QStringList{QStringLiteral("34536"), QStringLiteral("senha-1"),
                                       QStringLiteral("/opt/sat/um.so"), QStringLiteral("CODEC"),
                                       QStringLiteral("0,07"), QStringLiteral("em uso")}));

    // Row indexes are zero-based: clicking grid row 1 makes RecNo 1.
    clicaLinha(1);
    EXPECT_EQ(modulo.qryCrudSAT.RecNo(), 1);
    EXPECT_EQ(mostrado(),
              (QStringList{QStringLiteral("900004019"), QStringLiteral("senha-2"),
                           QStringLiteral("/opt/sat/dois.so"), QStringLiteral("STDCALL"),
                           QStringLiteral("0,08"), QStringLiteral("parado")}));
    EXPECT_EQ(modulo.qryCrudSAT.State(), TEstado::Navegando) << "looking is not editing";
}

TEST_F(CadastroAparelhoTest, GridHasTheFourColumnsWithTheirTitlesWidthsAndAlignment)
{
    aparelho(QStringLiteral("1"));
    abre();
    struct Coluna {
        const char* titulo;
        // A zero width means the column keeps the header's default section size, read from the
        // grid when comparing.
        int largura; // 0: the grid's default
        Qt::Alignment alinhamento;
    };
    const Coluna colunas[] = {
        {"EXECUÇÕES", 0, Qt::AlignHCenter},
        {"Nº SÉRIE", 120, Qt::AlignHCenter},
        {"LAYOUT", 70, Qt::AlignHCenter},
        {"CAMINHO DLL", 500, Qt::AlignLeft},
    };
    const QAbstractItemModel* modelo = grade()->model();
    ASSERT_EQ(modelo->columnCount(), static_cast<int>(std::size(colunas)));
    for (int i = 0; i < modelo->columnCount(); ++i) {
        SCOPED_TRACE(colunas[i].titulo);
        EXPECT_EQ(modelo->headerData(i, Qt::Horizontal).toString(),
                  QString::fromUtf8(colunas[i].titulo));
        // Only the horizontal bits are compared, so any vertical alignment the model adds does not
        // fail the check.
        const auto alinhamento = [](const QVariant& v) {
            return Qt::Alignment(v.toInt()) & Qt::AlignHorizontal_Mask;
        };
        EXPECT_EQ(alinhamento(modelo->index(0, i).data(Qt::TextAlignmentRole)),
                  colunas[i].alinhamento);
        EXPECT_EQ(alinhamento(modelo->headerData(i, Qt::Horizontal, Qt::TextAlignmentRole)),
                  colunas[i].alinhamento);
        const int esperada = colunas[i].largura ? colunas[i].largura
                                                : grade()->horizontalHeader()->defaultSectionSize();
        EXPECT_EQ(grade()->columnWidth(i), esperada);
    }
    EXPECT_EQ(grade()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(grade()->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(grade()->verticalHeader()->isVisible()) << "the row indicator";
    // Only the path column, index 3, is checked for a user-resizable width.
    EXPECT_EQ(grade()->horizontalHeader()->sectionResizeMode(3), QHeaderView::Interactive);
}

TEST_F(CadastroAparelhoTest, AddingShowsInUseAndZeroAndSavingStoresTheRow)
{
    aparelho(QStringLiteral("111"), 4);
    abre();
    // btn7 appends a blank row at the end of the grid. That row already shows 0 executions and a
    // checked in-use box before anything is typed.
    clica("btn7");
    EXPECT_EQ(modulo.qryCrudSAT.State(), TEstado::Inserindo);
    ASSERT_EQ(linhasDaGrade().size(), 2);
    EXPECT_EQ(linhasDaGrade()[1][0], QStringLiteral("0"));
    EXPECT_TRUE(campo<QCheckBox>("dbchkSTATUS")->isChecked());
    EXPECT_EQ(campo<QLineEdit>("dbedtNumeroSerie")->text(), QString());

    const QString dll = biblioteca(QStringLiteral("libnovo.so"));
    digita(campo<QLineEdit>("dbedtNumeroSerie"), QStringLiteral("34536"));
    digita(campo<QLineEdit>("dbedtCaminhoDLL"), dll);
    digita(campo<QLineEdit>("dbedtCodigoAtivacao"), QStringLiteral("12345678"));
    auto* modelo = campo<QComboBox>("dbcbbModeloDLL");
    modelo->setFocus();
    // Down arrow picks an entry of the non-editable combo. Any entry will do; the save must store
    // the one shown, and it must not be empty.
    QTest::keyClick(modelo, Qt::Key_Down);
    auto* versao = campo<QComboBox>("dbcbbVersaoLayout");
    // The layout combo is editable, so its value is typed into its line edit.
    digita(versao->lineEdit(), QStringLiteral("0,07"));
    clica("btn9");

    // On failure, the joined dialog texts show which message blocked the save.
    EXPECT_TRUE(respostas.mostradas().isEmpty()) << respostas.textos().join(u'|').toStdString();
    EXPECT_EQ(modulo.qryCrudSAT.State(), TEstado::Navegando);
    const QList<QVariantMap> linhas = aparelhosNoBanco();
    ASSERT_EQ(linhas.size(), 2);
    const QVariantMap& novo = linhas[1];
    EXPECT_EQ(novo[QStringLiteral("NUMERO_SERIE")], QStringLiteral("34536"));
    EXPECT_EQ(novo[QStringLiteral("CAMINHO_DLL")], dll);
    EXPECT_EQ(novo[QStringLiteral("CODIGO_ATIVACAO")], QStringLiteral("12345678"));
    EXPECT_EQ(novo[QStringLiteral("CHAMADA_DLL")], modelo->currentText());
    EXPECT_FALSE(modelo->currentText().isEmpty());
    EXPECT_EQ(novo[QStringLiteral("VERSAO")], QStringLiteral("0,07"));
    EXPECT_EQ(novo[QStringLiteral("STATUS")], QStringLiteral("A"));
    // Executions start at 0 however many the other row has (4 here).
    EXPECT_EQ(novo[QStringLiteral("AUTORIZACOES")].toLongLong(), 0);
    // ASSINATURA is not bound to any control, so an insert leaves it null.
    EXPECT_FALSE(novo[QStringLiteral("ASSINATURA")].isValid()) << "columns left alone stay null";
    EXPECT_EQ(linhasDaGrade()[1][1], QStringLiteral("34536"));
}

TEST_F(CadastroAparelhoTest, EditingAnExistingRowWritesOnlyThatRow)
{
    const qint32 primeiro = aparelho(QStringLiteral("111"), 4);
    const qint32 segundo = aparelho(QStringLiteral("222"), 9);
    abre();
    clicaLinha(1);
    digita(campo<QLineEdit>("dbedtCodigoAtivacao"), QStringLiteral("nova-senha"));
    // Typing into a bound field alone switches the dataset to Editando. 12345678 is the activation
    // code the seeded row was stored with.
    EXPECT_EQ(modulo.qryCrudSAT.State(), TEstado::Editando) << "typing starts the edit";
    EXPECT_EQ(banco.aparelho(segundo)[QStringLiteral("CODIGO_ATIVACAO")],
              QStringLiteral("12345678"))
        << "nothing is written before saving";
    clica("btn9");

    EXPECT_EQ(banco.aparelho(segundo)[QStringLiteral("CODIGO_ATIVACAO")],
              QStringLiteral("nova-senha"));
    // Columns the form does not show, like the 9 executions, survive the update.
    EXPECT_EQ(banco.aparelho(segundo)[QStringLiteral("AUTORIZACOES")].toLongLong(), 9);
    EXPECT_EQ(banco.aparelho(primeiro)[QStringLiteral("CODIGO_ATIVACAO")],
              QStringLiteral("12345678"));
    EXPECT_TRUE(respostas.mostradas().isEmpty());
}

// With no pending insert or edit, btn9 neither writes nor raises a dialog.
TEST_F(CadastroAparelhoTest, SavingWhileBrowsingDoesNothing)
{
    const qint32 id = aparelho(QStringLiteral("111"));
    const QVariantMap antes = banco.aparelho(id);
    abre();
    clica("btn9");
    EXPECT_EQ(banco.aparelho(id), antes);
    EXPECT_TRUE(respostas.mostradas().isEmpty());
    EXPECT_EQ(modulo.qryCrudSAT.State(), TEstado::Navegando);
}

TEST_F(CadastroAparelhoTest, UncheckingInUseStoresIAndTheDeviceIsNoLongerFound)
{
    const qint32 id = aparelho(QStringLiteral("34536"));
    abre();
    campo<QCheckBox>("dbchkSTATUS")->click();
    clica("btn9");
    EXPECT_EQ(banco.aparelho(id)[QStringLiteral("STATUS")], QStringLiteral("I"));
    // After the save, doCarregaAparelhoEspecifico finds nothing for a device with status I.
    modulo.doCarregaAparelhoEspecifico(QStringLiteral("34536"));
    EXPECT_TRUE(modulo.qryAparelhoSAT.IsEmpty());

    // Checking the box again stores A, so the flag maps both ways.
    campo<QCheckBox>("dbchkSTATUS")->click();
    clica("btn9");
    EXPECT_EQ(banco.aparelho(id)[QStringLiteral("STATUS")], QStringLiteral("A"));
}

// responde is the answer given to the delete question; restantes is how many rows must remain in
// the table and in the grid.
struct CasoDeExclusao {
    bool responde;
    int restantes;
};

class ExclusaoDeAparelho : public CadastroAparelhoTest,
                           public ::testing::WithParamInterface<CasoDeExclusao>
{
};

TEST_P(ExclusaoDeAparelho, AsksFirstAndDeletesOnlyOnYes)
{
    aparelho(QStringLiteral("111"));
    const qint32 segundo = aparelho(QStringLiteral("222"));
    abre();
    clicaLinha(1);
    // The answer is queued before btn8, since the click raises the question.
    GetParam().responde ? respostas.respondeSim() : respostas.respondeNao();
    clica("btn8");

    ASSERT_EQ(respostas.mostradas().size(), 1);
    EXPECT_EQ(respostas.mostradas().first().tipo, Tipo::Pergunta);
    EXPECT_EQ(respostas.mostradas().first().texto, kPerguntaExcluir);
    EXPECT_EQ(aparelhosNoBanco().size(), GetParam().restantes);
    EXPECT_EQ(linhasDaGrade().size(), GetParam().restantes);
    // The selected second row is the one removed, and only on yes.
    EXPECT_EQ(banco.aparelho(segundo).isEmpty(), GetParam().responde);
}

INSTANTIATE_TEST_SUITE_P(Respostas, ExclusaoDeAparelho,
                         ::testing::Values(CasoDeExclusao{true, 1}, CasoDeExclusao{false, 2}));

TEST_F(CadastroAparelhoTest, DeletingTheLastRowLeavesTheFieldsEmptyAndDisabled)
{
    aparelho(QStringLiteral("111"));
    abre();
    respostas.respondeSim();
    clica("btn8");
    EXPECT_TRUE(aparelhosNoBanco().isEmpty());
    EXPECT_EQ(campo<QLineEdit>("dbedtNumeroSerie")->text(), QString());
    EXPECT_FALSE(campo<QLineEdit>("dbedtNumeroSerie")->isEnabled());
    // Clearing the record ensures the last check sees only what the second btn8 raises.
    respostas.limpa();
    // With the table empty, delete has no row and asks nothing.
    clica("btn8");
    EXPECT_TRUE(respostas.mostradas().isEmpty()) << "nothing left to ask about";
}

enum class Pendente { Insercao, Edicao };

class FechandoComPendencia : public CadastroAparelhoTest,
                             public ::testing::WithParamInterface<Pendente>
{
};

// Closing with an unsaved insert or edit discards it. The stored rows match the snapshot, the
// dataset closes, and the module's usage is free again.
TEST_P(FechandoComPendencia, LeavesTheTableAsItWasAndClosesTheList)
{
    aparelho(QStringLiteral("111"));
    const QList<QVariantMap> antes = aparelhosNoBanco();
    abre();
    if (GetParam() == Pendente::Insercao)
        clica("btn7");
    // In the Edicao case no row is added, so typing edits the existing row.
    digita(campo<QLineEdit>("dbedtNumeroSerie"), QStringLiteral("999"));
    digita(campo<QLineEdit>("dbedtCaminhoDLL"), biblioteca());
    frm->close();

    EXPECT_FALSE(frm->isVisible());
    EXPECT_FALSE(modulo.qryCrudSAT.Active());
    EXPECT_EQ(aparelhosNoBanco(), antes);
    // tenta gives a value only when the module's usage can be taken, so it shows the window
    // released it.
    EXPECT_TRUE(TTurno::tenta(modulo.uso()).has_value()) << "the module is free again";
}

INSTANTIATE_TEST_SUITE_P(Casos, FechandoComPendencia,
                         ::testing::Values(Pendente::Insercao, Pendente::Edicao));

TEST_F(CadastroAparelhoTest, FilePickerPutsTheFullPathIntoTheRowAndSavingStoresIt)
{
    const qint32 id = aparelho(QStringLiteral("111"));
    const QString dll = biblioteca(QStringLiteral("libfabricante.so"));
    abre();
    // The chosen path is queued before btn6 opens the file dialog.
    respostas.escolheArquivo(dll);
    clica("btn6");
    ASSERT_EQ(respostas.mostradas().size(), 1);
    EXPECT_EQ(respostas.mostradas().first().tipo, Tipo::AbrirArquivo);
    // The field receives the path in native separators. Filling it this way also puts the row into
    // Editando, like typing does.
    EXPECT_EQ(campo<QLineEdit>("dbedtCaminhoDLL")->text(), QDir::toNativeSeparators(dll));
    EXPECT_EQ(modulo.qryCrudSAT.State(), TEstado::Editando);
    clica("btn9");
    EXPECT_EQ(banco.aparelho(id)[QStringLiteral("CAMINHO_DLL")], QDir::toNativeSeparators(dll));
}

TEST_F(CadastroAparelhoTest, CancellingTheFilePickerChangesNothing)
{
    const qint32 id = aparelho(QStringLiteral("111"));
    const QVariantMap antes = banco.aparelho(id);
    abre();
    const QString mostradoAntes = campo<QLineEdit>("dbedtCaminhoDLL")->text();
    // No file choice is queued before this click. The path, the state and, after btn9, the stored
    // row must all stay as they were.
    clica("btn6");
    EXPECT_EQ(campo<QLineEdit>("dbedtCaminhoDLL")->text(), mostradoAntes);
    EXPECT_EQ(modulo.qryCrudSAT.State(), TEstado::Navegando);
    clica("btn9");
    EXPECT_EQ(banco.aparelho(id), antes);
}

enum class Campo { Serie, Caminho };

struct CasoInvalido {
    const char* nome;
    Campo campo;
    // A valor starting with '/' is turned into a name under the test file area, using the text
    // after the slash.
    const char* valor; // "<outra>" is the other row's serial number
    const char* motivo;
};

class GravacaoRecusada : public CadastroAparelhoTest,
                         public ::testing::WithParamInterface<CasoInvalido>
{
};

TEST_P(GravacaoRecusada, ExplainsWhyAndKeepsWhatIsStoredAndWhatWasTyped)
{
    const CasoInvalido caso = GetParam();
    aparelho(QStringLiteral("34536"));
    const qint32 id = aparelho(QStringLiteral("777"));
    const QList<QVariantMap> antes = aparelhosNoBanco();
    QString valor = QString::fromUtf8(caso.valor);
    if (valor == QStringLiteral("<outra>"))
        valor = QStringLiteral("34536");
    else if (valor.startsWith(u'/'))
        valor = arquivos.arquivo(valor.mid(1));
    // %1 in the expected message becomes the final value. For DuplicateSerial this gives "Já
    // existe um Aparelho com o Número de Série 34536 !".
    const QString motivo = QString::fromUtf8(caso.motivo).replace(QStringLiteral("%1"), valor);

    // Each invalid value is tried first on the stored row 777, then on a new row. frm.reset()
    // drops the window between passes so abre starts fresh.
    for (const bool inserindo : {false, true}) {
        SCOPED_TRACE(inserindo ? "new row" : "existing row");
        abre();
        if (inserindo) {
            clica("btn7");
            // The new row gets a valid serial and library first, so only the field under test is
            // wrong.
            digita(campo<QLineEdit>("dbedtNumeroSerie"), QStringLiteral("555"));
            digita(campo<QLineEdit>("dbedtCaminhoDLL"), biblioteca());
        } else {
            // Grid row 1 is the second seeded row, serial 777.
            clicaLinha(1);
        }
        QLineEdit* edt =
            campo<QLineEdit>(caso.campo == Campo::Serie ? "dbedtNumeroSerie" : "dbedtCaminhoDLL");
        digita(edt, valor);
        // Clearing the record ensures exactly one dialog, the refusal, is counted.
        respostas.limpa();
        clica("btn9");

        ASSERT_EQ(respostas.mostradas().size(), 1);
        EXPECT_EQ(respostas.mostradas().first().tipo, Tipo::Erro);
        EXPECT_EQ(respostas.mostradas().first().texto, motivo);
        EXPECT_EQ(aparelhosNoBanco(), antes);
        EXPECT_EQ(edt->text(), valor);
        // The dataset stays in its insert or edit state, so the operator can correct the value and
        // save again.
        EXPECT_EQ(modulo.qryCrudSAT.State(), inserindo ? TEstado::Inserindo : TEstado::Editando);
        frm.reset();
    }
    EXPECT_EQ(banco.aparelho(id)[QStringLiteral("NUMERO_SERIE")], QStringLiteral("777"));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, GravacaoRecusada,
    ::testing::Values(
        CasoInvalido{"EmptySerial", Campo::Serie, "", "Informe o Número de Série do Aparelho !"},
        CasoInvalido{"BlankSerial", Campo::Serie, "   ", "Informe o Número de Série do Aparelho !"},
        CasoInvalido{"DuplicateSerial", Campo::Serie, "<outra>",
                     "Já existe um Aparelho com o Número de Série %1 !"},
        CasoInvalido{"MissingLibrary", Campo::Caminho, "/nao-existe.so",
                     "Arquivo da DLL não encontrado: %1 !"},
        CasoInvalido{"LibraryPathIsAFolder", Campo::Caminho, "/",
                     "Arquivo da DLL não encontrado: %1 !"}),
    [](const ::testing::TestParamInfo<CasoInvalido>& info) {
        // The case name becomes the test's suffix, as in Casos/GravacaoRecusada.EmptySerial.
        return std::string(info.param.nome);
    });

// Rows written by plain SQL may hold what the window's controls cannot show; editing another field
// keeps them as they are, and the library path is checked only where the driver can check it.
TEST_F(CadastroAparelhoTest, EditingOneFieldKeepsWhatTheOperatorLeftAlone)
{
    // Each case stores a value the controls cannot show. Examples are a lower-case or blank-padded
    // convention, a null, status X or a, an empty path, a bare library name, or a path with
    // trailing blanks. Saving a change to the activation code alone must not rewrite or reject any
    // of them.
    const QString dll = biblioteca();
    struct Caso {
        const char* nome;
        QVariant chamada;
        QVariant status;
        QString caminho;
    };
    const Caso casos[] = {
        {"lower-case codec", QStringLiteral("codec"), QStringLiteral("A"), dll},
        {"CDECL", QStringLiteral("CDECL"), QStringLiteral("A"), dll},
        {"STDCALL with a trailing blank", QStringLiteral("STDCALL "), QStringLiteral("A"), dll},
        {"null convention", QVariant(), QStringLiteral("A"), dll},
        {"status X", QStringLiteral("CODEC"), QStringLiteral("X"), dll},
        {"lower-case status", QStringLiteral("CODEC"), QStringLiteral("a"), dll},
        {"empty path: the default library", QStringLiteral("CODEC"), QStringLiteral("A"),
         QString()},
        {"bare name: the system's search", QStringLiteral("CODEC"), QStringLiteral("A"),
         QStringLiteral("libsatemulador.so")},
        {"real path with a trailing blank", QStringLiteral("CODEC"), QStringLiteral("A"),
         dll + QStringLiteral("  ")},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The table is emptied per case, so the window holds just this row, at index 0.
        banco.executa(QStringLiteral("DELETE FROM TB_APARELHO_SAT"));
        AparelhoDeTeste linha;
        linha.chamadaDll = caso.chamada;
        linha.status = caso.status;
        linha.caminhoDll = caso.caminho;
        const qint32 id = banco.insereAparelho(linha);
        // The expected row is the stored one with only the activation code changed. Every other
        // column must come back unchanged.
        QVariantMap esperado = banco.aparelho(id);
        esperado[QStringLiteral("CODIGO_ATIVACAO")] = QStringLiteral("nova-senha");
        respostas.limpa();
        abre();
        digita(campo<QLineEdit>("dbedtCodigoAtivacao"), QStringLiteral("nova-senha"));
        clica("btn9");
        EXPECT_TRUE(respostas.mostradas().isEmpty()) << respostas.textos().join(u'|').toStdString();
        EXPECT_EQ(banco.aparelho(id), esperado);
        frm.reset();
    }
}

TEST_F(CadastroAparelhoTest, ChoosingAConventionOrStatusStillWritesIt)
{
    AparelhoDeTeste linha;
    linha.chamadaDll = QStringLiteral("codec");
    linha.status = QStringLiteral("X");
    linha.caminhoDll = biblioteca();
    const qint32 id = banco.insereAparelho(linha);
    abre();
    auto* modelo = campo<QComboBox>("dbcbbModeloDLL");
    // A stored "codec" matches no entry, so the combo opens with nothing selected.
    EXPECT_EQ(modelo->currentIndex(), -1);
    modelo->setCurrentIndex(modelo->findText(QStringLiteral("CODEC")));
    // setCurrentIndex does not emit activated; emitting it by hand stands in for the operator
    // picking the entry.
    emit modelo->activated(modelo->currentIndex());
    // For status X the box starts unchecked. The click checks it, so A is written.
    campo<QCheckBox>("dbchkSTATUS")->click();
    clica("btn9");
    EXPECT_EQ(banco.aparelho(id)[QStringLiteral("CHAMADA_DLL")], QStringLiteral("CODEC"));
    EXPECT_EQ(banco.aparelho(id)[QStringLiteral("STATUS")], QStringLiteral("A"));
}

// Opening, saving and deleting run their statements on the user-interface thread: the busy cursor
// is up when each statement has run and gone when the step is over.
TEST_F(CadastroAparelhoTest, StatementsRunUnderTheBusyCursor)
{
    aparelho(QStringLiteral("111"));
    aparelho(QStringLiteral("222"));
    QList<Qt::CursorShape> cursores;
    // Records the override cursor at each dataset signal, or the arrow when none is set.
    const auto anota = [&cursores] {
        const QCursor* cursor = QApplication::overrideCursor();
        cursores.append(cursor ? cursor->shape() : Qt::ArrowCursor);
    };
    // Disconnects when the test ends, before the window closes the list.
    QObject vigia;
    // Both state and row changes are watched, so each step records at least once.
    QObject::connect(&modulo.qryCrudSAT, &TCrudAparelhos::stateChanged, &vigia, anota);
    QObject::connect(&modulo.qryCrudSAT, &TCrudAparelhos::currentRowChanged, &vigia, anota);

    struct Passo {
        const char* nome;
        std::function<void()> faz;
    };
    const Passo passos[] = {
        {"open",
         [this] {
             abre();
         }},
        {"save",
         [this] {
             digita(campo<QLineEdit>("dbedtCodigoAtivacao"), QStringLiteral("nova"));
             clica("btn9");
         }},
        {"delete",
         [this] {
             respostas.respondeSim();
             clica("btn8");
         }},
    };
    for (const Passo& passo : passos) {
        SCOPED_TRACE(passo.nome);
        cursores.clear();
        passo.faz();
        ASSERT_FALSE(cursores.isEmpty());
        // The last record must show the wait cursor, and once the step returns no override cursor
        // may remain.
        EXPECT_EQ(cursores.last(), Qt::WaitCursor);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    // Of the two seeded rows, the delete step removed one.
    EXPECT_EQ(aparelhosNoBanco().size(), 1);
}

TEST_F(CadastroAparelhoTest, DeviceNotInUseMaySaveWithoutItsLibrary)
{
    const qint32 id = aparelho(QStringLiteral("111"));
    abre();
    campo<QCheckBox>("dbchkSTATUS")->click();
    // The file under this name is never created. With the box unchecked, the save must still pass,
    // unlike MissingLibrary.
    digita(campo<QLineEdit>("dbedtCaminhoDLL"), arquivos.arquivo(QStringLiteral("removida.so")));
    clica("btn9");
    EXPECT_TRUE(respostas.mostradas().isEmpty()) << respostas.textos().join(u'|').toStdString();
    EXPECT_EQ(banco.aparelho(id)[QStringLiteral("STATUS")], QStringLiteral("I"));
}

TEST_F(CadastroAparelhoTest, DatabaseRefusalIsShownAndTheRowStaysForCorrection)
{
    // The CHECK constraint makes the database itself reject the value "recusado". The window's own
    // checks do not.
    banco.executa(QStringLiteral("ALTER TABLE TB_APARELHO_SAT ADD CONSTRAINT CK_CODIGO_RECUSADO "
                                 "CHECK (CODIGO_ATIVACAO <> 'recusado')"));
    const qint32 id = aparelho(QStringLiteral("111"));
    abre();
    digita(campo<QLineEdit>("dbedtCodigoAtivacao"), QStringLiteral("recusado"));
    clica("btn9");

    ASSERT_EQ(respostas.mostradas().size(), 1);
    EXPECT_EQ(respostas.mostradas().first().tipo, Tipo::Erro);
    // The shown error carries the database's message, identified here by the constraint name.
    EXPECT_TRUE(respostas.mostradas().first().texto.contains(QStringLiteral("CK_CODIGO_RECUSADO")))
        << respostas.mostradas().first().texto.toStdString();
    EXPECT_EQ(banco.aparelho(id)[QStringLiteral("CODIGO_ATIVACAO")], QStringLiteral("12345678"));
    // The failed save keeps the row in Editando, so a corrected value can be saved without
    // retyping the rest.
    EXPECT_EQ(modulo.qryCrudSAT.State(), TEstado::Editando);

    digita(campo<QLineEdit>("dbedtCodigoAtivacao"), QStringLiteral("aceito"));
    clica("btn9");
    EXPECT_EQ(banco.aparelho(id)[QStringLiteral("CODIGO_ATIVACAO")], QStringLiteral("aceito"));
}

TEST_F(CadastroAparelhoTest, FieldsRefuseMoreThanTheColumnHolds)
{
    aparelho(QStringLiteral("111"));
    abre();
    const std::pair<const char*, int> larguras[] = {
        {"dbedtNumeroSerie", 20}, {"dbedtCodigoAtivacao", 50}, {"dbedtCaminhoDLL", 500}};
    // Limits of 20, 50 and 500 characters for the three line edits, and 10 for the layout combo's
    // editor.
    for (const auto& [nome, largura] : larguras)
        EXPECT_EQ(campo<QLineEdit>(nome)->maxLength(), largura) << nome;
    EXPECT_EQ(campo<QComboBox>("dbcbbVersaoLayout")->lineEdit()->maxLength(), 10);
}

TEST_F(CadastroAparelhoTest, MovingToAnotherRowSavesTheEditFirst)
{
    const qint32 primeiro = aparelho(QStringLiteral("111"));
    aparelho(QStringLiteral("222"));
    abre();
    digita(campo<QLineEdit>("dbedtNumeroSerie"), QStringLiteral("112"));
    // Leaving a row with a pending edit saves the edit before the move.
    clicaLinha(1);
    EXPECT_EQ(banco.aparelho(primeiro)[QStringLiteral("NUMERO_SERIE")], QStringLiteral("112"));
    EXPECT_EQ(modulo.qryCrudSAT.RecNo(), 1);
    EXPECT_EQ(campo<QLineEdit>("dbedtNumeroSerie")->text(), QStringLiteral("222"));
}

TEST_F(CadastroAparelhoTest, MovingAwayFromAnInvalidEditStaysOnIt)
{
    aparelho(QStringLiteral("111"));
    aparelho(QStringLiteral("222"));
    abre();
    digita(campo<QLineEdit>("dbedtNumeroSerie"), QStringLiteral("222"));
    // The typed serial duplicates row 1's, so the implied save is refused. The dataset and the
    // grid's current index both stay on row 0 with the typed text kept.
    clicaLinha(1);
    EXPECT_EQ(respostas.textos(),
              QStringList{QStringLiteral("Já existe um Aparelho com o Número de Série 222 !")});
    EXPECT_EQ(modulo.qryCrudSAT.RecNo(), 0);
    EXPECT_EQ(grade()->currentIndex().row(), 0);
    EXPECT_EQ(campo<QLineEdit>("dbedtNumeroSerie")->text(), QStringLiteral("222"));
}

TEST_F(CadastroAparelhoTest, UntouchedNewRowIsDroppedWhenMovingAway)
{
    aparelho(QStringLiteral("111"));
    abre();
    clica("btn7");
    // A new row with nothing typed is dropped on leaving it, without a question or a write.
    clicaLinha(0);
    EXPECT_EQ(modulo.qryCrudSAT.State(), TEstado::Navegando);
    EXPECT_EQ(linhasDaGrade().size(), 1);
    EXPECT_EQ(aparelhosNoBanco().size(), 1);
    EXPECT_TRUE(respostas.mostradas().isEmpty());
}

TEST_F(CadastroAparelhoTest, EmptyTableLeavesFieldsDisabledUntilARowIsAdded)
{
    abre();
    EXPECT_FALSE(campo<QLineEdit>("dbedtNumeroSerie")->isEnabled());
    EXPECT_FALSE(campo<QCheckBox>("dbchkSTATUS")->isEnabled());
    // With no rows, save does nothing and the fields stay disabled until btn7 adds one.
    clica("btn9");
    EXPECT_TRUE(respostas.mostradas().isEmpty());
    clica("btn7");
    EXPECT_TRUE(campo<QLineEdit>("dbedtNumeroSerie")->isEnabled());
    EXPECT_TRUE(campo<QCheckBox>("dbchkSTATUS")->isChecked());
}

TEST_F(CadastroAparelhoTest, RefusesToOpenWhileAnotherThreadHoldsTheModule)
{
    std::mutex trava;
    std::condition_variable sinal;
    bool segurando = false;
    bool solta = false;
    // The thread holds modulo.uso() through a TTurno until solta is set. The handshake makes abre
    // run only once the hold is in place.
    std::thread outro([&] {
        TTurno turno(modulo.uso());
        std::unique_lock<std::mutex> espera(trava);
        segurando = true;
        sinal.notify_all();
        // Waiting with a predicate also covers a notify sent before the wait starts.
        sinal.wait(espera, [&] { return solta; });
    });
    {
        std::unique_lock<std::mutex> espera(trava);
        sinal.wait(espera, [&] { return segurando; });
    }
    abre();
    // Lets pending events run while the module is still held.
    QTest::qWait(50);
    {
        std::lock_guard<std::mutex> fim(trava);
        solta = true;
    }
    sinal.notify_all();
    // The join comes before the asserts, so an early return cannot leave the thread waiting.
    outro.join();

    // Opening while another thread holds the module shows one error, and the window and dataset
    // stay closed.
    ASSERT_EQ(respostas.mostradas().size(), 1);
    EXPECT_EQ(respostas.mostradas().first().tipo, Tipo::Erro);
    EXPECT_FALSE(frm->isVisible());
    EXPECT_FALSE(modulo.qryCrudSAT.Active());
}

TEST_F(CadastroAparelhoTest, TabKeyFollowsTheFormOrder)
{
    aparelho(QStringLiteral("111"));
    abre();
    // Key events only move focus in the active window, so the test waits for activation.
    frm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
    // The list ends on dbgrd1 again to check that Tab wraps from btn10 back to the grid.
    const char* ordem[] = {"dbgrd1",
                           "dbchkSTATUS",
                           "dbedtNumeroSerie",
                           "dbedtCaminhoDLL",
                           "dbedtCodigoAtivacao",
                           "dbcbbModeloDLL",
                           "btn1",
                           "btn2",
                           "btn3",
                           "btn4",
                           "btn5",
                           "dbcbbVersaoLayout",
                           "btn6",
                           "btn7",
                           "btn8",
                           "btn9",
                           "btn10",
                           "dbgrd1"};
    campo<QWidget>(ordem[0])->setFocus();
    for (const char* nome : ordem) {
        QWidget* esperado = campo<QWidget>(nome);
        QWidget* comFoco = QApplication::focusWidget();
        // isAncestorOf accepts an inner editor taking focus, such as the editable combo's line
        // edit.
        EXPECT_TRUE(comFoco == esperado || esperado->isAncestorOf(comFoco))
            << "expected " << nome << ", focus is on "
            << (comFoco ? comFoco->objectName().toStdString() : "nothing");
        // Tab goes to the widget that really has focus, which may be that inner child.
        QTest::keyClick(comFoco, Qt::Key_Tab);
    }
}

TEST_F(CadastroAparelhoTest, ControlsSitWhereTheFormPlacesThem)
{
    abre();
    EXPECT_EQ(frm->windowTitle(), QStringLiteral("Cadastro de Aparelho SAT"));
    EXPECT_EQ(frm->size(), QSize(844, 394));
    // Equal minimum and maximum sizes keep the window at 844 by 394.
    EXPECT_EQ(frm->minimumSize(), frm->maximumSize()) << "fixed border";
    struct Controle {
        const char* nome;
        QRect lugar;
        const char* texto;
    };
    const Controle controles[] = {
        {"lbl1", {8, 18, 112, 20}, "Número de Série"},
        {"dbedtNumeroSerie", {152, 15, 178, 28}, nullptr},
        {"lbl6", {152, 46, 171, 15}, "* Exemplo 00034536-90 -> 34536"},
        {"lbl4", {514, 21, 132, 20}, "Código de Ativação"},
        {"dbedtCodigoAtivacao", {658, 18, 178, 28}, nullptr},
        {"lbl2", {8, 74, 88, 20}, "Caminho DLL"},
        {"dbedtCaminhoDLL", {152, 71, 648, 28}, nullptr},
        {"btn6", {806, 69, 30, 30}, "..."},
        {"lbl3", {8, 120, 81, 20}, "Modelo DLL"},
        {"dbcbbModeloDLL", {152, 117, 178, 28}, nullptr},
        {"lbl5", {389, 120, 114, 20}, "Versão do Layout"},
        {"dbcbbVersaoLayout", {514, 117, 109, 28}, nullptr},
        {"dbchkSTATUS", {699, 123, 137, 17}, "Aparelho em Uso"},
        {"btn7", {8, 160, 41, 41}, ""},
        {"btn9", {8, 207, 41, 41}, ""},
        {"btn8", {8, 254, 41, 41}, ""},
        {"dbgrd1", {57, 160, 643, 229}, nullptr},
        {"btn1", {707, 160, 129, 34}, "Consultar Status"},
        {"btn2", {707, 200, 129, 34}, "Status Operacional"},
        {"btn10", {706, 238, 129, 34}, "Teste Fim a Fim"},
        {"btn3", {706, 277, 129, 34}, "Extrair Log"},
        {"btn4", {707, 316, 129, 34}, "Ativar"},
        {"btn5", {707, 355, 129, 34}, "Associar Assinatura"},
    };
    for (const Controle& c : controles) {
        SCOPED_TRACE(c.nome);
        const QWidget* w = campo<QWidget>(c.nome);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), c.lugar);
        // A null texto skips the text check. An empty string checks that the icon buttons have no
        // caption.
        if (!c.texto)
            continue;
        QString texto;
        if (auto* lbl = qobject_cast<const QLabel*>(w))
            texto = lbl->text();
        else if (auto* btn = qobject_cast<const QAbstractButton*>(w))
            texto = btn->text();
        EXPECT_EQ(texto, QString::fromUtf8(c.texto));
    }
    for (const char* icone : {"btn7", "btn8", "btn9"}) {
        const QIcon imagem = campo<QPushButton>(icone)->icon();
        EXPECT_FALSE(imagem.isNull()) << icone;
        // value(0) yields an empty size when the icon has none, so a missing image fails here
        // without indexing out of range.
        EXPECT_EQ(imagem.availableSizes().value(0), QSize(40, 40)) << icone;
    }
    for (const char* maozinha :
         {"btn1", "btn2", "btn3", "btn4", "btn5", "btn6", "btn7", "btn8", "btn9", "btn10", "dbgrd1",
          "dbcbbModeloDLL", "dbcbbVersaoLayout", "dbchkSTATUS"})
        EXPECT_EQ(campo<QWidget>(maozinha)->cursor().shape(), Qt::PointingHandCursor) << maozinha;
    EXPECT_EQ(campo<QComboBox>("dbcbbModeloDLL")->isEditable(), false);
    EXPECT_EQ(campo<QComboBox>("dbcbbVersaoLayout")->isEditable(), true);
}

TEST_F(CadastroAparelhoTest, TypedTextIsYellowUnderTheProgramsStyle)
{
    aparelho(QStringLiteral("111"));
    // aplicaEstilo sets the program's style on the application. It is cleared at the end so later
    // tests run unstyled.
    ASSERT_TRUE(aplicaEstilo(*qApp));
    abre();
    for (const char* nome : {"dbedtNumeroSerie", "dbedtCodigoAtivacao", "dbedtCaminhoDLL",
                             "dbcbbModeloDLL", "dbcbbVersaoLayout"}) {
        QWidget* w = campo<QWidget>(nome);
        // Polishing applies the style to the widget's palette before the color is read.
        w->ensurePolished();
        EXPECT_EQ(w->palette().color(QPalette::Text), QColor(Qt::yellow)) << nome;
    }
    qApp->setStyleSheet(QString());
}

} // namespace
