/*
 * A settings dialog that lays its controls out at fixed pixel positions, fills them from the
 * configuration section of the settings file each time the program shows it, and writes every
 * value back through THelperIni when its one button is pressed. The constructor builds the
 * controls and then sets the keyboard order. Saving first checks the length of every text and
 * writes nothing if one is too long. Any exception from reading or writing is shown as an error
 * message instead of reaching the caller.
 */
#include "gui/configuracoes/Configuracoes.h"

#include "common/Erro.h"
#include "config/HelperIni.h"
#include "gui/widgets/Aparencia.h"
#include "gui/widgets/Mensagens.h"
#include "gui/widgets/SpinInteiro.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>

namespace
{

// Every key this dialog reads or writes lives in this one section.
const QString kSecao = ChavesIni::kSecaoConfiguracao;

// A value longer than this comes back cut from the settings file.
constexpr qsizetype kMaximoCaracteres = 2047;

// The button is not placed by criaControles: resizeEvent anchors it to the bottom edge at this
// height.
constexpr int kAlturaBotao = 57;
constexpr int kAlturaCaixa = 25;
constexpr int kAlturaRotulo = 20;

// What the operator typed shows in yellow whatever the program's visual style paints around it.
const QString kTextoAmarelo = QStringLiteral(
    "QLineEdit, QSpinBox, QComboBox, QPlainTextEdit, QLabel#lbl8 { color: yellow; }");

// The width comes from sizeHint, so each caption is as wide as its text in the 15-pixel font, and
// the height is fixed at kAlturaRotulo.
QLabel* rotulo(QWidget* pai, const QString& texto, int esquerda, int topo)
{
    auto* lbl = new QLabel(texto, pai);
    lbl->setFont(Aparencia::fonte(15));
    lbl->setGeometry(esquerda, topo, lbl->sizeHint().width(), kAlturaRotulo);
    return lbl;
}

} // namespace

// CustomizeWindowHint turns off the default decorations, so only the title bar and the close
// button listed here appear.
TfrmConfiguracoes::TfrmConfiguracoes(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Configurações"));
    setFont(Aparencia::fonte(12));
    // The style sheet is set on the dialog, so it reaches every child; its lbl8 selector only
    // matches once criaControles has given the note that object name.
    setStyleSheet(kTextoAmarelo);
    // The size is set while the dialog is hidden, so Qt delivers the resize event when the dialog
    // is shown, after btn1 exists; that is what places the button.
    resize(701, 411);
    criaControles();
    defineOrdemDoTeclado();
}

void TfrmConfiguracoes::criaControles()
{
    lbl1 = rotulo(this, QStringLiteral("Intervalo de Monitoramento"), 16, 24);
    seIntervalo = new TSpinInteiro(this);
    seIntervalo->setGeometry(229, 21, 73, kAlturaCaixa);
    lbl2 = rotulo(this, QStringLiteral("segundos"), 308, 24);

    chkIniciarAutomaticamente = new QCheckBox(QStringLiteral("Iniciar Automaticamente"), this);
    chkIniciarAutomaticamente->setGeometry(503, 23, 190, kAlturaRotulo);
    chkIniciarAutomaticamente->setCursor(Qt::PointingHandCursor);

    lbl3 = rotulo(this, QStringLiteral("Qtde Tentativas de Autorização"), 16, 64);
    seQtdeTentativas = new TSpinInteiro(this);
    seQtdeTentativas->setGeometry(229, 61, 73, kAlturaCaixa);

    // These are placeholders until doLerConfig runs. setValue clamps any stored value outside
    // 1..100 to the nearer bound.
    for (TSpinInteiro* se : {seIntervalo, seQtdeTentativas}) {
        se->setRange(1, 100);
        se->setValue(3);
        se->setFont(Aparencia::fonte(15));
    }

    lbl4 = rotulo(this, QStringLiteral("CNPJ Software House"), 16, 104);
    edtCnpjSW = new QLineEdit(this);
    edtCnpjSW->setGeometry(229, 101, 176, kAlturaCaixa);

    lbl9 = rotulo(this, QStringLiteral("Regime"), 424, 104);
    cbbRegime = new QComboBox(this);
    cbbRegime->addItems({QStringLiteral("Simples Nacional"),
                         QStringLiteral("Simples Nacional (com excesso)"),
                         QStringLiteral("Regime Normal")});
    cbbRegime->setCurrentIndex(0);
    cbbRegime->setGeometry(481, 101, 212, kAlturaCaixa);
    cbbRegime->setCursor(Qt::PointingHandCursor);
    cbbRegime->setFont(Aparencia::fonte(15));

    lbl6 = rotulo(this, QStringLiteral("CNPJ do Estabelecimento"), 16, 141);
    edtCnpjEstabelecimento = new QLineEdit(this);
    edtCnpjEstabelecimento->setGeometry(229, 138, 176, kAlturaCaixa);

    lbl7 = rotulo(this, QStringLiteral("I.E."), 424, 141);
    edtIE = new QLineEdit(this);
    edtIE->setGeometry(481, 142, 212, kAlturaCaixa);

    for (QLineEdit* edt : {edtCnpjSW, edtCnpjEstabelecimento, edtIE})
        edt->setFont(Aparencia::fonte(15));

    lbl5 = rotulo(this, QStringLiteral("Assinatura do Aparelho"), 16, 184);
    mmoAssinatura = new QPlainTextEdit(this);
    mmoAssinatura->setGeometry(229, 176, 464, 161);
    // A long signature with no spaces still wraps, because a line may break anywhere when no word
    // boundary fits.
    mmoAssinatura->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    mmoAssinatura->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Without this, Tab would insert a tab character into the signature instead of moving to the
    // next control.
    mmoAssinatura->setTabChangesFocus(true);
    mmoAssinatura->setFont(Aparencia::fonte(12));

    lbl8 = new QLabel(QStringLiteral("* Essa assinatura deve ser igual a usada na vinculação do "
                                     "aparelho SAT e também aos computadores compartilhados."),
                      this);
    lbl8->setWordWrap(true);
    lbl8->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbl8->setGeometry(16, 210, 198, 60);
    // Four lines of the note overflow its box; a face narrowed to 95% keeps it to three.
    QFont nota = Aparencia::fonte(12);
    nota.setStretch(95);
    lbl8->setFont(nota);

    btn1 = new QPushButton(QStringLiteral("GRAVAR CONFIGURAÇÕES"), this);
    btn1->setCursor(Qt::PointingHandCursor);
    // With auto-default off, pressing Enter in a field does not press the save button.
    btn1->setAutoDefault(false);
    connect(btn1, &QPushButton::clicked, this, &TfrmConfiguracoes::btn1Click);

    const std::initializer_list<std::pair<QWidget*, const char*>> nomes = {
        {lbl1, "lbl1"}, {seIntervalo, "seIntervalo"},
        {lbl2, "lbl2"}, {chkIniciarAutomaticamente, "chkIniciarAutomaticamente"},
        {lbl3, "lbl3"}, {seQtdeTentativas, "seQtdeTentativas"},
        {lbl4, "lbl4"}, {edtCnpjSW, "edtCnpjSW"},
        {lbl9, "lbl9"}, {cbbRegime, "cbbRegime"},
        {lbl6, "lbl6"}, {edtCnpjEstabelecimento, "edtCnpjEstabelecimento"},
        {lbl7, "lbl7"}, {edtIE, "edtIE"},
        {lbl5, "lbl5"}, {mmoAssinatura, "mmoAssinatura"},
        {lbl8, "lbl8"}, {btn1, "btn1"},
    };
    // The object names let style-sheet selectors such as QLabel#lbl8 find the controls.
    for (const auto& [controle, nome] : nomes)
        controle->setObjectName(QLatin1StringView(nome));
}

// Tab starts at the save button and then follows this list, which does not follow the on-screen
// layout; the focus starts on the button.
void TfrmConfiguracoes::defineOrdemDoTeclado()
{
    QWidget* const ordem[] = {btn1,
                              seIntervalo,
                              seQtdeTentativas,
                              edtCnpjSW,
                              mmoAssinatura,
                              chkIniciarAutomaticamente,
                              edtCnpjEstabelecimento,
                              edtIE,
                              cbbRegime};
    // Each call makes ordem[i] follow ordem[i-1]: eight calls chain the nine widgets.
    for (std::size_t i = 1; i < std::size(ordem); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);
    btn1->setFocus();
}

void TfrmConfiguracoes::showEvent(QShowEvent* evento)
{
    QDialog::showEvent(evento);
    // A spontaneous show comes from the window system, for example restoring a minimized window.
    // Returning here keeps unsaved edits; only a show the program asks for recenters the dialog
    // and reloads the file.
    if (evento->spontaneous())
        return;
    Aparencia::centralizaNaTela(this);
    doLerConfig();
}

void TfrmConfiguracoes::resizeEvent(QResizeEvent* evento)
{
    QDialog::resizeEvent(evento);
    // The button spans the full width along the bottom: at 701 by 411 it sits at y = 411 − 57 =
    // 354.
    btn1->setGeometry(0, height() - kAlturaBotao, width(), kAlturaBotao);
}

void TfrmConfiguracoes::btn1Click()
{
    doGravarConfig();
}

// Missing keys fall back to false, 3, 3, the default software-house CNPJ, empty texts and regime
// 0. An exception stops the remaining reads: controls already filled keep their new values and the
// rest keep what they showed before.
void TfrmConfiguracoes::doLerConfig()
{
    try {
        chkIniciarAutomaticamente->setChecked(
            THelperIni::doLeBoolean(kSecao, ChavesIni::kIniciarAutomaticamente, false));
        seIntervalo->setValue(
            THelperIni::doLeInteger(kSecao, ChavesIni::kIntervaloMonitoramento, 3));
        seQtdeTentativas->setValue(THelperIni::doLeInteger(kSecao, ChavesIni::kQtdeTentativas, 3));
        edtCnpjSW->setText(
            THelperIni::doLeString(kSecao, ChavesIni::kCnpjSw, ChavesIni::kCnpjSwPadrao));
        edtCnpjEstabelecimento->setText(
            THelperIni::doLeString(kSecao, ChavesIni::kCnpjEstabelecimento, QString()));
        mmoAssinatura->setPlainText(
            THelperIni::doLeString(kSecao, ChavesIni::kAssinatura, QString()));
        edtIE->setText(THelperIni::doLeString(kSecao, ChavesIni::kIeEstabelecimento, QString()));
        const int regime = THelperIni::doLeInteger(kSecao, ChavesIni::kRegimeTributario, 0);
        // A stored regime outside 0..2, such as 5, leaves the combo with no selection (index −1),
        // and a later save writes −1 back.
        cbbRegime->setCurrentIndex(regime >= 0 && regime < cbbRegime->count() ? regime : -1);
    } catch (const std::exception& e) {
        Mensagens::erro(this, mensagemDe(e));
    }
}

// Checks the four texts in this order and returns the message for the first one that is too long,
// or an empty string when all fit.
QString TfrmConfiguracoes::textoLongoDemais() const
{
    const std::pair<QString, QString> textos[] = {
        {lbl4->text(), edtCnpjSW->text()},
        {lbl6->text(), edtCnpjEstabelecimento->text()},
        {lbl5->text(), mmoAssinatura->toPlainText()},
        {lbl7->text(), edtIE->text()},
    };
    for (const auto& [campo, texto] : textos) {
        QString umaLinha = texto;
        // Line breaks are not counted, so only the signature's visible characters add up. For
        // example, 2048 characters plus two line breaks give 2048, which exceeds 2047.
        umaLinha.remove(u'\r').remove(u'\n');
        if (umaLinha.size() > kMaximoCaracteres)
            return QStringLiteral("O campo \"%1\" tem %2 caracteres e a configuração guarda no "
                                  "máximo %3. Nada foi gravado !")
                .arg(campo)
                .arg(umaLinha.size())
                .arg(kMaximoCaracteres);
    }
    return {};
}

void TfrmConfiguracoes::doGravarConfig()
{
    // The length check runs before any write, so a text that is too long leaves the whole file as
    // it was.
    if (const QString motivo = textoLongoDemais(); !motivo.isEmpty()) {
        Mensagens::erro(this, motivo);
        return;
    }
    // Each key is written on its own: an exception partway leaves the keys before it already
    // saved. valor() reads typed text that the spin box has not committed yet.
    try {
        THelperIni::doGravaBoolean(kSecao, ChavesIni::kIniciarAutomaticamente,
                                   chkIniciarAutomaticamente->isChecked());
        THelperIni::doGravaInteger(kSecao, ChavesIni::kIntervaloMonitoramento,
                                   seIntervalo->valor());
        THelperIni::doGravaInteger(kSecao, ChavesIni::kQtdeTentativas, seQtdeTentativas->valor());
        THelperIni::doGravaString(kSecao, ChavesIni::kCnpjSw, edtCnpjSW->text());
        THelperIni::doGravaString(kSecao, ChavesIni::kCnpjEstabelecimento,
                                  edtCnpjEstabelecimento->text());
        THelperIni::doGravaString(kSecao, ChavesIni::kAssinatura, mmoAssinatura->toPlainText());
        THelperIni::doGravaString(kSecao, ChavesIni::kIeEstabelecimento, edtIE->text());
        THelperIni::doGravaInteger(kSecao, ChavesIni::kRegimeTributario, cbbRegime->currentIndex());
    } catch (const std::exception& e) {
        Mensagens::erro(this, mensagemDe(e));
        return;
    }
    // Success is reported only after all eight writes have returned.
    Mensagens::informacao(this, QStringLiteral("Gravado com sucesso !"));
}
