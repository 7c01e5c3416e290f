/*
 * Drives the TfrmConfiguracoes dialog as an operator would. Widgets are found by object name,
 * typed into with QTest, and saved by clicking btn1. Each test gets a fresh working directory: its
 * Config.ini is seeded and read raw through DiretorioDeTrabalho, and read by key through
 * THelperIni. Mensagens::RespostasDeTeste records the messages the dialog shows. The dialog exists
 * only after abre, so a test can seed the file first, then check how stored values are shown,
 * clamped and written back, how failures are reported, and the form's layout, tab order and
 * colours.
 */
#include "gui/configuracoes/Configuracoes.h"

#include "UsuarioComum.h"
#include "config/HelperIni.h"
#include "gui/Estilo.h"
#include "gui/widgets/Mensagens.h"
#include "support/Ambiente.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

using Mensagens::Tipo;

const QString kSecao = ChavesIni::kSecaoConfiguracao;
// Fallback for gravado, so a key missing from the file is told apart from an empty value.
const QString kAusente = QStringLiteral("<ausente>");
// The exact text of the information message after a successful save.
const QString kSucesso = QStringLiteral("Gravado com sucesso !");

// The keys in the order the dialog writes them.
const QStringList kChavesNaOrdem = {
    ChavesIni::kIniciarAutomaticamente, ChavesIni::kIntervaloMonitoramento,
    ChavesIni::kQtdeTentativas,         ChavesIni::kCnpjSw,
    ChavesIni::kCnpjEstabelecimento,    ChavesIni::kAssinatura,
    ChavesIni::kIeEstabelecimento,      ChavesIni::kRegimeTributario,
};

class ConfiguracoesTest : public ::testing::Test
{
protected:
    // Records a non-fatal failure naming the control, and returns nullptr, when no child of the
    // dialog has that object name.
    template <typename T> T* controle(const char* nome)
    {
        T* achado = frm->findChild<T*>(QLatin1StringView(nome));
        if (!achado)
            ADD_FAILURE() << "no control " << nome;
        return achado;
    }

    // Building the dialog here rather than in the fixture lets each test seed Config.ini before
    // the dialog exists.
    void abre()
    {
        frm = std::make_unique<TfrmConfiguracoes>();
        frm->show();
    }

    void grava() { QTest::mouseClick(controle<QPushButton>("btn1"), Qt::LeftButton); }

    QString gravado(const QString& chave) const
    {
        // Reads through the program's own INI helper from the CONFIGURACAO section, giving
        // kAusente for a missing key.
        return THelperIni::doLeString(kSecao, chave, kAusente);
    }

    // The key names of the file, in the order they appear.
    QStringList chavesDoArquivo() const
    {
        QStringList chaves;
        // Only lines with '=' after at least one character count, so headers, comments and blank
        // lines drop out while a repeated key appears twice. For example,
        // "[CONFIGURACAO]\r\nCNPJ_SW=1\r\n" gives {"CNPJ_SW"}.
        for (const QByteArray& linha : trabalho.leConfig().split('\n')) {
            const qsizetype igual = linha.indexOf('=');
            if (igual > 0)
                chaves.append(QString::fromLatin1(linha.left(igual)));
        }
        return chaves;
    }

    // Empties the box and types into it as the operator would.
    static void digita(QWidget* caixa, const QString& texto)
    {
        // A spin box is emptied by selecting all and pressing Backspace, so its validator sees the
        // same keystrokes an operator would make; text boxes are simply cleared.
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(caixa)) {
            spin->selectAll();
            QTest::keyClick(spin, Qt::Key_Backspace);
        } else if (auto* edt = qobject_cast<QLineEdit*>(caixa))
            edt->clear();
        else if (auto* mmo = qobject_cast<QPlainTextEdit*>(caixa))
            mmo->clear();
        // Types each character as a key press, so validators apply as they do for the operator.
        QTest::keyClicks(caixa, texto);
    }

    DiretorioDeTrabalho trabalho;
    // Captures the messages the dialog shows, read back through mostradas() and textos().
    Mensagens::RespostasDeTeste respostas;
    // Empty until abre; tests that need the dialog gone before checking the file reset it.
    std::unique_ptr<TfrmConfiguracoes> frm;
};

TEST_F(ConfiguracoesTest, WithoutSettingsFileShowsDefaultsAndSavingCreatesAllKeysInOrder)
{
    abre();
    EXPECT_FALSE(controle<QCheckBox>("chkIniciarAutomaticamente")->isChecked());
    EXPECT_EQ(controle<QSpinBox>("seIntervalo")->value(), 3);
    EXPECT_EQ(controle<QSpinBox>("seQtdeTentativas")->value(), 3);
    EXPECT_EQ(controle<QLineEdit>("edtCnpjSW")->text(), QStringLiteral("39061528400040"));
    EXPECT_EQ(controle<QLineEdit>("edtCnpjEstabelecimento")->text(), QString());
    EXPECT_EQ(controle<QLineEdit>("edtIE")->text(), QString());
    EXPECT_EQ(controle<QPlainTextEdit>("mmoAssinatura")->toPlainText(), QString());
    EXPECT_EQ(controle<QComboBox>("cbbRegime")->currentText(), QStringLiteral("Simples Nacional"));
    EXPECT_FALSE(QFile::exists(trabalho.configIni())) << "showing must not create the file";

    grava();

    // Saving with no file creates it with all eight keys in kChavesNaOrdem's order. The unchecked
    // box is written as "0", and so is the first regime.
    EXPECT_EQ(chavesDoArquivo(), kChavesNaOrdem);
    EXPECT_EQ(gravado(ChavesIni::kIniciarAutomaticamente), QStringLiteral("0"));
    EXPECT_EQ(gravado(ChavesIni::kIntervaloMonitoramento), QStringLiteral("3"));
    EXPECT_EQ(gravado(ChavesIni::kQtdeTentativas), QStringLiteral("3"));
    EXPECT_EQ(gravado(ChavesIni::kCnpjSw), QStringLiteral("39061528400040"));
    EXPECT_EQ(gravado(ChavesIni::kCnpjEstabelecimento), QString());
    EXPECT_EQ(gravado(ChavesIni::kAssinatura), QString());
    EXPECT_EQ(gravado(ChavesIni::kIeEstabelecimento), QString());
    EXPECT_EQ(gravado(ChavesIni::kRegimeTributario), QStringLiteral("0"));
    // Exactly one message, of the information kind.
    ASSERT_EQ(respostas.mostradas().size(), 1);
    EXPECT_EQ(respostas.mostradas().first().tipo, Tipo::Informacao);
    EXPECT_EQ(respostas.mostradas().first().texto, kSucesso);
    EXPECT_TRUE(frm->isVisible()) << "the dialog stays open after saving";
}

TEST_F(ConfiguracoesTest, ShowsStoredValuesAndWritesEditsBackAsTyped)
{
    // Besides CONFIGURACAO, the file holds a CONEXAO section that the dialog does not show; the
    // test checks after saving that it is kept.
    trabalho.escreveConfig("[CONFIGURACAO]\r\n"
                           "INICIAR_AUTOMATICAMENTE=1\r\n"
                           "INTERVALO_MONITORAMENTO=7\r\n"
                           "QTDE_TENTATIVAS=12\r\n"
                           "CNPJ_SW=11111111000191\r\n"
                           "CNPJ_ESTABELECIMENTO=22222222000191\r\n"
                           "ASSINATURA=QUJDREVG\r\n"
                           "IE_ESTABELECIMENTO=111.222.333.444\r\n"
                           "REGIME_TRIBUTARIO=2\r\n"
                           "[CONEXAO]\r\n"
                           "DATABASE=/srv/cupom.fdb\r\n");
    abre();
    EXPECT_TRUE(controle<QCheckBox>("chkIniciarAutomaticamente")->isChecked());
    EXPECT_EQ(controle<QSpinBox>("seIntervalo")->value(), 7);
    EXPECT_EQ(controle<QSpinBox>("seQtdeTentativas")->value(), 12);
    EXPECT_EQ(controle<QLineEdit>("edtCnpjSW")->text(), QStringLiteral("11111111000191"));
    EXPECT_EQ(controle<QLineEdit>("edtCnpjEstabelecimento")->text(),
              QStringLiteral("22222222000191"));
    EXPECT_EQ(controle<QPlainTextEdit>("mmoAssinatura")->toPlainText(), QStringLiteral("QUJDREVG"));
    EXPECT_EQ(controle<QLineEdit>("edtIE")->text(), QStringLiteral("111.222.333.444"));
    // Stored regime 2 is the third item of the list, "Regime Normal".
    EXPECT_EQ(controle<QComboBox>("cbbRegime")->currentText(), QStringLiteral("Regime Normal"));

    controle<QCheckBox>("chkIniciarAutomaticamente")->setChecked(false);
    digita(controle<QSpinBox>("seIntervalo"), QStringLiteral("15"));
    // Punctuation in the CNPJ and a word in the I.E. box are stored unchanged, and no error
    // message is shown for either.
    digita(controle<QLineEdit>("edtCnpjSW"), QStringLiteral("39.061.528/4000-40"));
    digita(controle<QLineEdit>("edtIE"), QStringLiteral("isento"));
    digita(controle<QPlainTextEdit>("mmoAssinatura"), QStringLiteral("SGVsbG8gd29ybGQ="));
    controle<QComboBox>("cbbRegime")->setCurrentIndex(1);
    grava();

    EXPECT_EQ(gravado(ChavesIni::kIniciarAutomaticamente), QStringLiteral("0"));
    EXPECT_EQ(gravado(ChavesIni::kIntervaloMonitoramento), QStringLiteral("15"));
    // Untouched controls write back their loaded values, such as 12 attempts.
    EXPECT_EQ(gravado(ChavesIni::kQtdeTentativas), QStringLiteral("12"));
    EXPECT_EQ(gravado(ChavesIni::kCnpjSw), QStringLiteral("39.061.528/4000-40"));
    EXPECT_EQ(gravado(ChavesIni::kIeEstabelecimento), QStringLiteral("isento"));
    EXPECT_EQ(gravado(ChavesIni::kAssinatura), QStringLiteral("SGVsbG8gd29ybGQ="));
    EXPECT_EQ(gravado(ChavesIni::kRegimeTributario), QStringLiteral("1"));
    EXPECT_EQ(THelperIni::doLeString(ChavesIni::kSecaoConexao, ChavesIni::kDatabase, kAusente),
              QStringLiteral("/srv/cupom.fdb"))
        << "the database path is not the dialog's to write";
    EXPECT_EQ(respostas.textos(), QStringList{kSucesso});
}

// A stored interval, and the value the spin box must show and then save.
struct CasoDeIntervalo {
    const char* gravado;
    int mostrado;
};

class IntervaloGravado : public ConfiguracoesTest,
                         public ::testing::WithParamInterface<CasoDeIntervalo>
{
};

TEST_P(IntervaloGravado, ShowsWithinBoundsAndSavesWhatItShows)
{
    trabalho.escreveConfig(QByteArray("[CONFIGURACAO]\r\nINTERVALO_MONITORAMENTO=") +
                           GetParam().gravado + "\r\n");
    abre();
    auto* se = controle<QSpinBox>("seIntervalo");
    EXPECT_EQ(se->value(), GetParam().mostrado);
    // The text is checked as well as the value, so the box cannot be left showing the raw stored
    // string.
    EXPECT_EQ(se->text(), QString::number(GetParam().mostrado));
    grava();
    EXPECT_EQ(gravado(ChavesIni::kIntervaloMonitoramento), QString::number(GetParam().mostrado));
}

// The range is 1 to 100: 500 shows 100, and 0 and -4 show 1. Unparsable "abc" falls back to the
// default 3, and "0x0A" is read as hexadecimal 10.
INSTANTIATE_TEST_SUITE_P(Valores, IntervaloGravado,
                         ::testing::Values(CasoDeIntervalo{"500", 100}, CasoDeIntervalo{"100", 100},
                                           CasoDeIntervalo{"0", 1}, CasoDeIntervalo{"-4", 1},
                                           CasoDeIntervalo{"1", 1}, CasoDeIntervalo{"abc", 3},
                                           CasoDeIntervalo{"0x0A", 10}));

struct CasoDigitado {
    const char* digitado;
    const char* naCaixa; // the text right after typing
    // The value saved while the typed text is still in the box.
    int gravado;
    const char* aoSair; // the text once the box is left
};

class TentativasDigitadas : public ConfiguracoesTest,
                            public ::testing::WithParamInterface<CasoDigitado>
{
};

TEST_P(TentativasDigitadas, TextCountsAsAWholeNumberWithinBounds)
{
    // No file is seeded, so the box starts at its default before typing.
    abre();
    auto* se = controle<QSpinBox>("seQtdeTentativas");
    digita(se, QString::fromUtf8(GetParam().digitado));
    EXPECT_EQ(se->text(), QString::fromUtf8(GetParam().naCaixa));
    // The save happens while the box still holds the typed text, so the saved value comes from
    // that text.
    grava();
    EXPECT_EQ(gravado(ChavesIni::kQtdeTentativas), QString::number(GetParam().gravado));
    // Return commits the edit, after which the box shows the value it saved.
    QTest::keyClick(se, Qt::Key_Return);
    EXPECT_EQ(se->text(), QString::fromUtf8(GetParam().aoSair));
}

// The validator drops "x" and the letters after "7" as they are typed. Text it keeps but cannot
// read as a whole number, such as "", "-" or "2,5", saves the minimum 1, and 500 saves the maximum
// 100.
INSTANTIATE_TEST_SUITE_P(
    Textos, TentativasDigitadas,
    ::testing::Values(CasoDigitado{"", "", 1, "1"}, CasoDigitado{"500", "500", 100, "100"},
                      CasoDigitado{"0", "0", 1, "1"}, CasoDigitado{"42", "42", 42, "42"},
                      CasoDigitado{"+8", "+8", 8, "8"}, CasoDigitado{"-", "-", 1, "1"},
                      CasoDigitado{"2,5", "2,5", 1, "1"}, CasoDigitado{"7abc", "7", 7, "7"},
                      CasoDigitado{"x", "", 1, "1"}));

TEST_F(ConfiguracoesTest, ArrowsStepByOneAndStopAtTheBounds)
{
    abre();
    auto* se = controle<QSpinBox>("seIntervalo");
    // setValue puts the box one step from each bound, and stepping past the bound leaves the value
    // at 100 or 1.
    se->setValue(99);
    se->stepUp();
    EXPECT_EQ(se->value(), 100);
    se->stepUp();
    EXPECT_EQ(se->value(), 100);
    se->setValue(2);
    se->stepDown();
    se->stepDown();
    EXPECT_EQ(se->value(), 1);
}

struct CasoDeRegime {
    const char* gravado;
    int posicao;
    const char* regravado;
};

class RegimeGravado : public ConfiguracoesTest, public ::testing::WithParamInterface<CasoDeRegime>
{
};

TEST_P(RegimeGravado, PositionOutsideTheListChoosesNothingAndSavesMinusOne)
{
    // The stored value is written raw, so out-of-range and non-numeric values reach the dialog.
    trabalho.escreveConfig(QByteArray("[CONFIGURACAO]\r\nREGIME_TRIBUTARIO=") + GetParam().gravado +
                           "\r\n");
    abre();
    EXPECT_EQ(controle<QComboBox>("cbbRegime")->currentIndex(), GetParam().posicao);
    grava();
    EXPECT_EQ(gravado(ChavesIni::kRegimeTributario), QString::fromLatin1(GetParam().regravado));
}

// Only indexes 0 to 2 exist. 3, 5 and -1 leave nothing chosen and save "-1", while unreadable "x"
// selects the first item and saves "0".
INSTANTIATE_TEST_SUITE_P(Valores, RegimeGravado,
                         ::testing::Values(CasoDeRegime{"0", 0, "0"}, CasoDeRegime{"1", 1, "1"},
                                           CasoDeRegime{"2", 2, "2"}, CasoDeRegime{"5", -1, "-1"},
                                           CasoDeRegime{"3", -1, "-1"},
                                           CasoDeRegime{"-1", -1, "-1"},
                                           CasoDeRegime{"x", 0, "0"}));

TEST_F(ConfiguracoesTest, RegimeListAllowsNoTyping)
{
    abre();
    auto* cbb = controle<QComboBox>("cbbRegime");
    // The list is not editable, so only the three listed texts can be chosen.
    EXPECT_FALSE(cbb->isEditable());
    EXPECT_EQ(cbb->count(), 3);
    EXPECT_EQ(cbb->itemText(1), QStringLiteral("Simples Nacional (com excesso)"));
}

TEST_F(ConfiguracoesTest, SavingTwiceWritesTwiceAndReportsTwice)
{
    abre();
    digita(controle<QLineEdit>("edtCnpjEstabelecimento"), QStringLiteral("11"));
    grava();
    digita(controle<QLineEdit>("edtCnpjEstabelecimento"), QStringLiteral("22"));
    grava();
    EXPECT_EQ(gravado(ChavesIni::kCnpjEstabelecimento), QStringLiteral("22"));
    EXPECT_EQ(respostas.textos(), (QStringList{kSucesso, kSucesso}));
    // The second save rewrites the existing lines instead of appending new ones, and each save
    // shows its own message.
    EXPECT_EQ(chavesDoArquivo(), kChavesNaOrdem) << "a second save adds no duplicate keys";
}

TEST_F(ConfiguracoesTest, ClosingWithoutSavingLeavesTheFileUntouched)
{
    // The comment line makes any rewrite of the file visible in the byte comparison.
    const QByteArray antes = "; feito a mao\r\n[CONFIGURACAO]\r\nQTDE_TENTATIVAS=9\r\n";
    trabalho.escreveConfig(antes);
    abre();
    digita(controle<QSpinBox>("seQtdeTentativas"), QStringLiteral("4"));
    digita(controle<QLineEdit>("edtIE"), QStringLiteral("123"));
    frm->close();
    // The dialog is destroyed before the file is read, so anything written on close or destruction
    // would show.
    frm.reset();
    // The file is byte for byte the same, and no message was shown.
    EXPECT_EQ(trabalho.leConfig(), antes);
    EXPECT_TRUE(respostas.mostradas().isEmpty());
}

TEST_F(ConfiguracoesTest, SignatureTooLongForTheFileIsRefusedAndNothingIsWritten)
{
    const QByteArray antes = "[CONFIGURACAO]\r\nASSINATURA=assinatura-antiga\r\n";
    trabalho.escreveConfig(antes);
    abre();
    // This change to another field shows that the refusal stops the whole save, not just the
    // signature.
    digita(controle<QLineEdit>("edtCnpjSW"), QStringLiteral("123"));
    controle<QPlainTextEdit>("mmoAssinatura")->setPlainText(QString(5000, u'A'));
    grava();
    EXPECT_EQ(trabalho.leConfig(), antes);
    ASSERT_EQ(respostas.mostradas().size(), 1);
    // The error names the typed length, 5000, and the limit, 2047.
    EXPECT_EQ(respostas.mostradas().first().tipo, Tipo::Erro);
    EXPECT_TRUE(respostas.mostradas().first().texto.contains(QStringLiteral("5000")))
        << respostas.mostradas().first().texto.toStdString();
    EXPECT_TRUE(respostas.mostradas().first().texto.contains(QStringLiteral("2047")));
    EXPECT_EQ(controle<QPlainTextEdit>("mmoAssinatura")->toPlainText().size(), 5000)
        << "the operator's text stays in the box";
}

TEST_F(ConfiguracoesTest, LongestSignatureTheFileCanHoldIsSavedWhole)
{
    abre();
    // 2047 is the limit named in the refusal above, so the longest accepted value must round-trip
    // unchanged.
    const QString assinatura(2047, u'Z');
    controle<QPlainTextEdit>("mmoAssinatura")->setPlainText(assinatura);
    grava();
    EXPECT_EQ(gravado(ChavesIni::kAssinatura), assinatura);
    EXPECT_EQ(respostas.textos(), QStringList{kSucesso});
}

// PastaSomenteLeitura leaves the folder read-only with no file in it. ArquivoSomenteLeitura makes
// both the file and the folder read-only. ArquivoEhPasta puts a folder named Config.ini where the
// file would be.
enum class Falha { PastaSomenteLeitura, ArquivoSomenteLeitura, ArquivoEhPasta };

class FalhaAoGravar : public ConfiguracoesTest, public ::testing::WithParamInterface<Falha>
{
protected:
    // Keeps read and execute for owner and others and removes every write bit. An ordinary user
    // can then neither change the file nor add, remove or rename entries in the folder.
    void somenteLeitura(const QString& caminho)
    {
        ASSERT_TRUE(QFile::setPermissions(caminho, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                       QFileDevice::ReadOther |
                                                       QFileDevice::ExeOther));
    }
};

TEST_P(FalhaAoGravar, StopsAtTheRefusedKeyReportsWhyAndLosesNothing)
{
    const QByteArray antes = "[CONFIGURACAO]\r\nCNPJ_SW=11111111000191\r\n"
                             "[CONEXAO]\r\nDATABASE=/srv/cupom.fdb\r\n";
    if (GetParam() == Falha::ArquivoEhPasta)
        ASSERT_TRUE(QDir(trabalho.caminho()).mkdir(QStringLiteral("Config.ini")));
    else if (GetParam() == Falha::ArquivoSomenteLeitura)
        trabalho.escreveConfig(antes);
    // The dialog opens before the permissions change, so it loads normally and only the save meets
    // the refusal.
    abre();
    controle<QCheckBox>("chkIniciarAutomaticamente")->setChecked(true);
    digita(controle<QSpinBox>("seIntervalo"), QStringLiteral("9"));
    digita(controle<QLineEdit>("edtIE"), QStringLiteral("3"));

    if (GetParam() == Falha::ArquivoSomenteLeitura)
        somenteLeitura(trabalho.configIni());
    // In both file cases the folder is read-only too, so no new entry can be created beside
    // Config.ini.
    if (GetParam() != Falha::ArquivoEhPasta)
        somenteLeitura(trabalho.caminho());
    {
        // As root the permission bits would not stop the write, so the effective user is dropped
        // for the save only.
        ComoUsuarioComum usuario;
        ASSERT_TRUE(usuario.ativo())
            << "the folder permissions cannot be tried: seteuid to an ordinary user failed";
        grava();
    }
    // Runs after the previous user is back, which is what allows the owner's write access to be
    // restored.
    QFile::setPermissions(trabalho.caminho(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    ASSERT_EQ(respostas.mostradas().size(), 1) << respostas.textos().join(u'|').toStdString();
    EXPECT_EQ(respostas.mostradas().first().tipo, Tipo::Erro);
    // The message names the path with native separators.
    EXPECT_EQ(respostas.mostradas().first().texto,
              QStringLiteral("Unable to write to %1")
                  .arg(QDir::toNativeSeparators(trabalho.configIni())));
    EXPECT_TRUE(frm->isVisible());
    // The operator's edits stay in the controls after the failure.
    EXPECT_TRUE(controle<QCheckBox>("chkIniciarAutomaticamente")->isChecked());
    EXPECT_EQ(controle<QSpinBox>("seIntervalo")->value(), 9);
    EXPECT_EQ(controle<QLineEdit>("edtIE")->text(), QStringLiteral("3"));
    // Each case proves nothing was lost: no file appears, the read-only file keeps its bytes, or
    // the folder in its place stays empty.
    switch (GetParam()) {
    case Falha::PastaSomenteLeitura:
        EXPECT_FALSE(QFile::exists(trabalho.configIni()));
        break;
    case Falha::ArquivoSomenteLeitura:
        EXPECT_EQ(trabalho.leConfig(), antes);
        break;
    case Falha::ArquivoEhPasta:
        EXPECT_TRUE(QFileInfo(trabalho.configIni()).isDir());
        EXPECT_TRUE(QDir(trabalho.configIni()).isEmpty());
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Casos, FalhaAoGravar,
                         ::testing::Values(Falha::PastaSomenteLeitura, Falha::ArquivoSomenteLeitura,
                                           Falha::ArquivoEhPasta));

TEST_F(ConfiguracoesTest, TabKeyFollowsTheFormOrder)
{
    abre();
    frm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
    // The sequence starts and ends at btn1, so the last Tab must wrap around the whole form.
    const char* ordem[] = {"btn1",
                           "seIntervalo",
                           "seQtdeTentativas",
                           "edtCnpjSW",
                           "mmoAssinatura",
                           "chkIniciarAutomaticamente",
                           "edtCnpjEstabelecimento",
                           "edtIE",
                           "cbbRegime",
                           "btn1"};
    controle<QWidget>(ordem[0])->setFocus();
    for (const char* nome : ordem) {
        QWidget* esperado = controle<QWidget>(nome);
        QWidget* comFoco = QApplication::focusWidget();
        // A spin box hands focus to an inner editor, so a child of the expected control also
        // counts.
        EXPECT_TRUE(comFoco == esperado || esperado->isAncestorOf(comFoco))
            << "expected " << nome << ", focus is on "
            << (comFoco ? comFoco->objectName().toStdString() : "nothing");
        // Tab goes to the widget that really has focus, which may be that inner child.
        QTest::keyClick(comFoco, Qt::Key_Tab);
    }
}

struct CasoDeControle {
    const char* nome;
    QRect lugar; // width and height 0 where the form leaves them to the control
    const char* texto;
};

TEST_F(ConfiguracoesTest, ControlsSitWhereTheFormPlacesThem)
{
    abre();
    EXPECT_EQ(frm->windowTitle(), QStringLiteral("Configurações"));
    // The fixed client size; the last entry puts btn1's 57 pixels flush with the 411-pixel bottom.
    EXPECT_EQ(frm->size(), QSize(701, 411));
    const CasoDeControle casos[] = {
        {"lbl1", {16, 24, 0, 0}, "Intervalo de Monitoramento"},
        {"seIntervalo", {229, 21, 73, 0}, nullptr},
        {"lbl2", {308, 24, 0, 0}, "segundos"},
        {"chkIniciarAutomaticamente", {503, 23, 190, 0}, "Iniciar Automaticamente"},
        {"lbl3", {16, 64, 0, 0}, "Qtde Tentativas de Autorização"},
        {"seQtdeTentativas", {229, 61, 73, 0}, nullptr},
        {"lbl4", {16, 104, 0, 0}, "CNPJ Software House"},
        {"edtCnpjSW", {229, 101, 176, 0}, nullptr},
        {"lbl9", {424, 104, 0, 0}, "Regime"},
        {"cbbRegime", {481, 101, 212, 0}, nullptr},
        {"lbl6", {16, 141, 0, 0}, "CNPJ do Estabelecimento"},
        {"edtCnpjEstabelecimento", {229, 138, 176, 0}, nullptr},
        {"lbl7", {424, 141, 0, 0}, "I.E."},
        {"edtIE", {481, 142, 212, 0}, nullptr},
        {"lbl5", {16, 184, 0, 0}, "Assinatura do Aparelho"},
        {"mmoAssinatura", {229, 176, 464, 161}, nullptr},
        {"lbl8", {16, 210, 198, 60}, nullptr},
        {"btn1", {0, 411 - 57, 701, 57}, "GRAVAR CONFIGURAÇÕES"},
    };
    for (const CasoDeControle& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QWidget* w = controle<QWidget>(caso.nome);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->pos(), caso.lugar.topLeft());
        // A width or height of zero means that dimension is not checked.
        if (caso.lugar.width() > 0) {
            EXPECT_EQ(w->width(), caso.lugar.width());
        }
        if (caso.lugar.height() > 0) {
            EXPECT_EQ(w->height(), caso.lugar.height());
        }
        if (!caso.texto)
            continue;
        QString texto;
        // Only labels and buttons have their text compared; other controls carry a nullptr texto.
        if (auto* lbl = qobject_cast<const QLabel*>(w))
            texto = lbl->text();
        else if (auto* botao = qobject_cast<const QAbstractButton*>(w))
            texto = botao->text();
        EXPECT_EQ(texto, QString::fromUtf8(caso.texto));
    }
}

TEST_F(ConfiguracoesTest, SaveButtonStaysDockedAtTheBottomWhenResized)
{
    abre();
    frm->resize(900, 500);
    const QWidget* btn = controle<QWidget>("btn1");
    // After resizing to 900 by 500, the button spans the full width and its 57 pixels stay against
    // the new bottom edge, with its top at 443.
    EXPECT_EQ(btn->geometry(), QRect(0, 500 - 57, 900, 57));
}

TEST_F(ConfiguracoesTest, TypedTextIsYellowUnderTheProgramsStyle)
{
    ASSERT_TRUE(aplicaEstilo(*qApp));
    abre();
    const auto cor = [this](const char* nome, QPalette::ColorRole papel) {
        QWidget* w = controle<QWidget>(nome);
        // Polishing applies the style sheet to the palette before the colour is read.
        w->ensurePolished();
        return w->palette().color(papel);
    };
    const QColor amarelo(Qt::yellow);
    for (const char* caixa : {"seIntervalo", "seQtdeTentativas", "edtCnpjSW",
                              "edtCnpjEstabelecimento", "edtIE", "cbbRegime", "mmoAssinatura"})
        EXPECT_EQ(cor(caixa, QPalette::Text), amarelo) << caixa;
    EXPECT_EQ(cor("lbl8", QPalette::WindowText), amarelo);
    EXPECT_NE(cor("lbl1", QPalette::WindowText), amarelo) << "captions keep the window text colour";
    // Clears the style sheet set on the application, so later tests start without it.
    qApp->setStyleSheet(QString());
}

} // namespace
