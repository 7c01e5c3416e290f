/*
 * A dialog for the device register: bound fields at the top, a grid of the rows, and buttons that
 * edit rows or run device commands on the selected serial number. The shared query qryCrudSAT
 * drives it. A QDataWidgetMapper with manual submit copies the current row into the fields, typing
 * puts the query into edit mode, and leaving a row, adding one or closing either saves or cancels
 * the edit. The dialog works only while it holds a turn on the database, taken in FormShow and
 * given back in FormClose, and m_mexendoNaLista keeps the grid's selection handler from reacting
 * to moves the dialog makes itself.
 */
#include "gui/cadastro/CadastroAparelho.h"

#include "common/Erro.h"
#include "data/DataModule.h"
#include "data/Letras.h"
#include "gui/cadastro/CamposDoAparelho.h"
#include "gui/cadastro/ColunasDaGrade.h"
#include "gui/cadastro/ComandosAparelho.h"
#include "gui/cadastro/CursorDeEspera.h"
#include "gui/widgets/Aparencia.h"
#include "gui/widgets/Mensagens.h"
#include "sat/DataModuleSAT.h"
#include "sat/modulo/ConfiguracaoAparelho.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDataWidgetMapper>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QTableView>

// Q_INIT_RESOURCE is called from a function at global scope because the macro cannot be used
// inside a namespace.
static void carregaIcones()
{
    Q_INIT_RESOURCE(cadastro);
}

namespace
{

using TEstado = TCrudAparelhos::TEstado;

const QString kNumeroSerie = QStringLiteral("NUMERO_SERIE");
const QString kCodigoAtivacao = QStringLiteral("CODIGO_ATIVACAO");
const QString kCaminhoDll = QStringLiteral("CAMINHO_DLL");
const QString kChamadaDll = QStringLiteral("CHAMADA_DLL");
const QString kVersao = QStringLiteral("VERSAO");
const QString kStatus = QStringLiteral("STATUS");
const QString kAutorizacoes = QStringLiteral("AUTORIZACOES");

// Text typed into the bound fields shows in yellow whatever the visual style paints around it.
const QString kEstilo = QStringLiteral("QLineEdit, QComboBox { color: yellow; }"
                                       "QPushButton { padding: 0px; }");

// Position of a column name in TCrudAparelhos::kColunas, or -1 when indexOf does not find it.
int colunaDe(const QString& nome)
{
    return static_cast<int>(TCrudAparelhos::kColunas.indexOf(nome));
}

// Creates a child control with its object name at a fixed position, since the dialog places every
// control by hand.
template <typename T> T* cria(QWidget* pai, const char* nome, const QRect& lugar)
{
    auto* controle = new T(pai);
    controle->setObjectName(QLatin1StringView(nome));
    controle->setGeometry(lugar);
    return controle;
}

QLabel* rotulo(QWidget* pai, const char* nome, const QString& texto, const QRect& lugar)
{
    auto* lbl = cria<QLabel>(pai, nome, lugar);
    lbl->setText(texto);
    return lbl;
}

QPushButton* botao(QWidget* pai, const char* nome, const QString& texto, const QRect& lugar)
{
    auto* btn = cria<QPushButton>(pai, nome, lugar);
    btn->setText(texto);
    btn->setCursor(Qt::PointingHandCursor);
    // Not auto-default, so Enter in a field does not press a button.
    btn->setAutoDefault(false);
    return btn;
}

QPushButton* botaoDeIcone(QWidget* pai, const char* nome, const QString& icone, const QString& dica,
                          const QRect& lugar)
{
    auto* btn = botao(pai, nome, QString(), lugar);
    btn->setIcon(QIcon(icone));
    btn->setIconSize(QSize(36, 36));
    btn->setToolTip(dica);
    return btn;
}

} // namespace

TfrmCadastroAparelho::TfrmCadastroAparelho(std::function<bool()> aTesteEmAndamento, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_testeEmAndamento(std::move(aTesteEmAndamento))
{
    carregaIcones();
    setWindowTitle(QStringLiteral("Cadastro de Aparelho SAT"));
    setFont(Aparencia::fonte(15));
    setStyleSheet(kEstilo);
    setFixedSize(844, 394);
    criaControles();
    criaGrade();
    ligaCampos();
    defineOrdemDoTeclado();
    // Starts with no current row, so the fields are disabled and cleared until the query is
    // opened.
    linhaAtualMudou(-1);
}

TfrmCadastroAparelho::~TfrmCadastroAparelho()
{
    // Also closes the query and gives back the turn when done never ran.
    FormClose();
}

TCrudAparelhos& TfrmCadastroAparelho::qryCrudSAT() const
{
    return dm->qryCrudSAT;
}

void TfrmCadastroAparelho::criaControles()
{
    lbl1 = rotulo(this, "lbl1", QStringLiteral("Número de Série"), {8, 18, 112, 20});
    dbedtNumeroSerie = cria<QLineEdit>(this, "dbedtNumeroSerie", {152, 15, 178, 28});
    lbl6 =
        rotulo(this, "lbl6", QStringLiteral("* Exemplo 00034536-90 -> 34536"), {152, 46, 171, 15});
    lbl6->setFont(Aparencia::fonte(11));
    lbl4 = rotulo(this, "lbl4", QStringLiteral("Código de Ativação"), {514, 21, 132, 20});
    dbedtCodigoAtivacao = cria<QLineEdit>(this, "dbedtCodigoAtivacao", {658, 18, 178, 28});

    lbl2 = rotulo(this, "lbl2", QStringLiteral("Caminho DLL"), {8, 74, 88, 20});
    dbedtCaminhoDLL = cria<QLineEdit>(this, "dbedtCaminhoDLL", {152, 71, 648, 28});
    btn6 = botao(this, "btn6", QStringLiteral("..."), {806, 69, 30, 30});

    lbl3 = rotulo(this, "lbl3", QStringLiteral("Modelo DLL"), {8, 120, 81, 20});
    dbcbbModeloDLL = cria<QComboBox>(this, "dbcbbModeloDLL", {152, 117, 178, 28});
    dbcbbModeloDLL->addItems({QStringLiteral("CODEC"), QStringLiteral("STDCALL")});
    lbl5 = rotulo(this, "lbl5", QStringLiteral("Versão do Layout"), {389, 120, 114, 20});
    dbcbbVersaoLayout = cria<QComboBox>(this, "dbcbbVersaoLayout", {514, 117, 109, 28});
    dbcbbVersaoLayout->setEditable(true);
    // The editable box's line edit takes the dialog's font.
    dbcbbVersaoLayout->lineEdit()->setFont(font());
    // NoInsert keeps typed versions out of the item list; the typed text stays only in the edit.
    dbcbbVersaoLayout->setInsertPolicy(QComboBox::NoInsert);
    // Layout versions are written with a decimal comma.
    dbcbbVersaoLayout->addItems({QStringLiteral("0,06"), QStringLiteral("0,07"),
                                 QStringLiteral("0,08"), QStringLiteral("0,09")});
    for (QComboBox* cbb : {dbcbbModeloDLL, dbcbbVersaoLayout})
        cbb->setCursor(Qt::PointingHandCursor);

    dbchkSTATUS = cria<QCheckBox>(this, "dbchkSTATUS", {699, 123, 137, 17});
    dbchkSTATUS->setText(QStringLiteral("Aparelho em Uso"));
    dbchkSTATUS->setCursor(Qt::PointingHandCursor);

    btn7 = botaoDeIcone(this, "btn7", QStringLiteral(":/cadastro/adicionar.png"),
                        QStringLiteral("Adicionar"), {8, 160, 41, 41});
    btn9 = botaoDeIcone(this, "btn9", QStringLiteral(":/cadastro/gravar.png"),
                        QStringLiteral("Gravar"), {8, 207, 41, 41});
    btn8 = botaoDeIcone(this, "btn8", QStringLiteral(":/cadastro/excluir.png"),
                        QStringLiteral("Excluir"), {8, 254, 41, 41});

    btn1 = botao(this, "btn1", QStringLiteral("Consultar Status"), {707, 160, 129, 34});
    btn2 = botao(this, "btn2", QStringLiteral("Status Operacional"), {707, 200, 129, 34});
    btn10 = botao(this, "btn10", QStringLiteral("Teste Fim a Fim"), {706, 238, 129, 34});
    btn3 = botao(this, "btn3", QStringLiteral("Extrair Log"), {706, 277, 129, 34});
    btn4 = botao(this, "btn4", QStringLiteral("Ativar"), {707, 316, 129, 34});
    btn5 = botao(this, "btn5", QStringLiteral("Associar Assinatura"), {707, 355, 129, 34});

    connect(btn6, &QPushButton::clicked, this, &TfrmCadastroAparelho::btn6Click);
    connect(btn7, &QPushButton::clicked, this, &TfrmCadastroAparelho::btn7Click);
    connect(btn8, &QPushButton::clicked, this, &TfrmCadastroAparelho::btn8Click);
    connect(btn9, &QPushButton::clicked, this, &TfrmCadastroAparelho::btn9Click);
    connect(btn1, &QPushButton::clicked, this, &TfrmCadastroAparelho::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &TfrmCadastroAparelho::btn2Click);
    connect(btn10, &QPushButton::clicked, this, &TfrmCadastroAparelho::btn10Click);
    connect(btn3, &QPushButton::clicked, this, &TfrmCadastroAparelho::btn3Click);
    connect(btn4, &QPushButton::clicked, this, &TfrmCadastroAparelho::btn4Click);
    connect(btn5, &QPushButton::clicked, this, &TfrmCadastroAparelho::btn5Click);
}

void TfrmCadastroAparelho::criaGrade()
{
    // Grid columns in display order: view column 0 shows AUTORIZACOES, so the widths set below fit
    // columns 1 to 3.
    m_grade = new TColunasDaGrade(
        {
            {colunaDe(kAutorizacoes), QStringLiteral("EXECUÇÕES"), Qt::AlignHCenter},
            {colunaDe(kNumeroSerie), QStringLiteral("Nº SÉRIE"), Qt::AlignHCenter},
            {colunaDe(kVersao), QStringLiteral("LAYOUT"), Qt::AlignHCenter},
            {colunaDe(kCaminhoDll), QStringLiteral("CAMINHO DLL"), Qt::AlignLeft},
        },
        this);
    m_grade->setSourceModel(&qryCrudSAT());

    dbgrd1 = cria<QTableView>(this, "dbgrd1", {57, 160, 643, 229});
    dbgrd1->setModel(m_grade);
    // Read-only: edits go through the bound fields above the grid.
    dbgrd1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgrd1->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgrd1->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgrd1->setShowGrid(true);
    dbgrd1->setTabKeyNavigation(false);
    dbgrd1->setWordWrap(false);
    dbgrd1->setCursor(Qt::PointingHandCursor);
    dbgrd1->viewport()->setCursor(Qt::PointingHandCursor);
    dbgrd1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    dbgrd1->horizontalHeader()->setStretchLastSection(false);
    dbgrd1->horizontalHeader()->setHighlightSections(false);
    dbgrd1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    dbgrd1->verticalHeader()->setDefaultSectionSize(22);
    dbgrd1->verticalHeader()->setFixedWidth(16);
    dbgrd1->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    dbgrd1->setColumnWidth(1, 120);
    dbgrd1->setColumnWidth(2, 70);
    dbgrd1->setColumnWidth(3, 500);

    // A row picked in the grid goes through linhaDaGradeEscolhida, which may refuse the move; the
    // query's own row change drives the fields through linhaAtualMudou.
    connect(dbgrd1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& atual) { linhaDaGradeEscolhida(atual); });
    connect(&qryCrudSAT(), &TCrudAparelhos::currentRowChanged, this,
            &TfrmCadastroAparelho::linhaAtualMudou);
    connect(&qryCrudSAT(), &TCrudAparelhos::stateChanged, this, &TfrmCadastroAparelho::estadoMudou);
}

void TfrmCadastroAparelho::ligaCampos()
{
    ds = new QDataWidgetMapper(this);
    ds->setModel(&qryCrudSAT());
    ds->setItemDelegate(new TCamposDoAparelho(ds));
    // With manual submit, field values reach the query only when gravaLinha calls submit.
    ds->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    ds->addMapping(dbedtNumeroSerie, colunaDe(kNumeroSerie));
    ds->addMapping(dbedtCodigoAtivacao, colunaDe(kCodigoAtivacao));
    ds->addMapping(dbedtCaminhoDLL, colunaDe(kCaminhoDll));
    ds->addMapping(dbcbbModeloDLL, colunaDe(kChamadaDll));
    ds->addMapping(dbcbbVersaoLayout, colunaDe(kVersao));
    ds->addMapping(dbchkSTATUS, colunaDe(kStatus));

    // textEdited is not emitted when text is set by code, so loading a row into the fields does
    // not mark it changed.
    for (QLineEdit* edt : {dbedtNumeroSerie, dbedtCodigoAtivacao, dbedtCaminhoDLL})
        connect(edt, &QLineEdit::textEdited, this, &TfrmCadastroAparelho::campoAlterado);
    connect(dbcbbVersaoLayout->lineEdit(), &QLineEdit::textEdited, this,
            &TfrmCadastroAparelho::campoAlterado);
    for (QComboBox* cbb : {dbcbbModeloDLL, dbcbbVersaoLayout})
        connect(cbb, &QComboBox::activated, this, &TfrmCadastroAparelho::campoAlterado);
    connect(dbchkSTATUS, &QCheckBox::clicked, this, &TfrmCadastroAparelho::campoAlterado);
}

void TfrmCadastroAparelho::defineOrdemDoTeclado()
{
    QWidget* const ordem[] = {dbgrd1,
                              dbchkSTATUS,
                              dbedtNumeroSerie,
                              dbedtCaminhoDLL,
                              dbedtCodigoAtivacao,
                              dbcbbModeloDLL,
                              btn1,
                              btn2,
                              btn3,
                              btn4,
                              btn5,
                              dbcbbVersaoLayout,
                              btn6,
                              btn7,
                              btn8,
                              btn9,
                              btn10};
    // Chains each widget to the next in the listed order, starting at 1 so each pair has a
    // predecessor.
    for (std::size_t i = 1; i < std::size(ordem); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);
    dbgrd1->setFocus();
}

void TfrmCadastroAparelho::showEvent(QShowEvent* evento)
{
    QDialog::showEvent(evento);
    // Spontaneous shows from the window system, and shows while a turn is already held, do not
    // repeat the setup.
    if (evento->spontaneous() || m_turno)
        return;
    Aparencia::centralizaNaTela(this);
    FormShow();
}

void TfrmCadastroAparelho::done(int resultado)
{
    FormClose();
    // FormClose runs before QDialog::done, so the query is closed before the dialog hides; the
    // destructor's call then finds nothing open.
    QDialog::done(resultado);
}

void TfrmCadastroAparelho::FormShow()
{
    // tenta gives no turn while the monitor or a test holds the database; the dialog then reports
    // this and rejects itself queued, after the show has finished.
    if (std::optional<TTurno> turno = TTurno::tenta(dm->uso()))
        m_turno.emplace(std::move(*turno));
    if (!m_turno) {
        Mensagens::erro(this, QStringLiteral("O banco de dados está em uso pelo monitoramento ou "
                                             "pelo teste dos aparelhos. Tente novamente quando "
                                             "terminar !"));
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return;
    }
    try {
        // Opening moves the query's current row; the flag keeps the grid handler from treating
        // that move as a user choice.
        const QScopedValueRollback<bool> mexendo(m_mexendoNaLista, true);
        const TCursorDeEspera espera;
        qryCrudSAT().Open();
        // m_aberta tells FormClose that there is a query to cancel and close; if Open throws, it
        // stays false.
        m_aberta = true;
    } catch (const std::exception& e) {
        Mensagens::erro(this, mensagemDe(e));
        return;
    }
    const std::pair<QLineEdit*, QString> larguras[] = {
        {dbedtNumeroSerie, kNumeroSerie},
        {dbedtCodigoAtivacao, kCodigoAtivacao},
        {dbedtCaminhoDLL, kCaminhoDll},
        {dbcbbVersaoLayout->lineEdit(), kVersao},
    };
    for (const auto& [edt, coluna] : larguras) {
        // A positive column width from the query limits the typing; zero or less leaves the edit
        // unlimited.
        if (const int largura = qryCrudSAT().largura(coluna); largura > 0)
            edt->setMaxLength(largura);
    }
}

void TfrmCadastroAparelho::FormClose()
{
    if (m_aberta) {
        const QScopedValueRollback<bool> mexendo(m_mexendoNaLista, true);
        m_aberta = false;
        TCrudAparelhos& qry = qryCrudSAT();
        // An unsaved edit or insertion is dropped, not saved, when the dialog closes.
        if (qry.State() == TEstado::Editando || qry.State() == TEstado::Inserindo)
            qry.Cancel();
        qry.Close();
        m_alterado = false;
    }
    // The turn is given back even when the query was never opened.
    m_turno.reset();
}

void TfrmCadastroAparelho::campoAlterado()
{
    TCrudAparelhos& qry = qryCrudSAT();
    // Ignored when there is no open query or no current row.
    if (!qry.Active() || qry.RecNo() < 0)
        return;
    // Only the first change to a row calls Edit; later changes find the query already editing.
    if (qry.State() == TEstado::Navegando) {
        try {
            qry.Edit();
        } catch (const std::exception& e) {
            Mensagens::erro(this, mensagemDe(e));
            return;
        }
    }
    m_alterado = true;
}

QString TfrmCadastroAparelho::motivoParaNaoGravar() const
{
    const TCrudAparelhos& qry = qryCrudSAT();
    const QString serie = qry.FieldByName(kNumeroSerie).AsString();
    // A blank or spaces-only serial number is refused.
    if (serie.trimmed().isEmpty())
        return QStringLiteral("Informe o Número de Série do Aparelho !");
    const int colunaSerie = colunaDe(kNumeroSerie);
    // Compares against every other row's value, skipping the current row so that an unchanged
    // number is not its own duplicate.
    for (int linha = 0; linha < qry.RecordCount(); ++linha) {
        if (linha != qry.RecNo() && qry.index(linha, colunaSerie).data().toString() == serie)
            return QStringLiteral("Já existe um Aparelho com o Número de Série %1 !").arg(serie);
    }
    // Checked as the driver will load it: an empty path means the default library and a bare
    // name is found by the system's search, so only a path with a folder can be checked here.
    const QString caminho =
        ConfiguracaoAparelho::nomeDaBiblioteca(qry.FieldByName(kCaminhoDll).AsString());
    // On Windows a backslash or a drive colon also marks a folder; elsewhere only a slash does.
    const bool pastaDoWindows =
        QDir::separator() == u'\\' && (caminho.contains(u'\\') || caminho.contains(u':'));
    const bool temPasta = caminho.contains(u'/') || pastaDoWindows;
    // The file is checked only for a device marked active, so an inactive one may name a missing
    // library.
    if (qry.FieldByName(kStatus).AsString() == Letras::kAparelhoAtivo && temPasta &&
        !QFileInfo(caminho).isFile())
        return QStringLiteral("Arquivo da DLL não encontrado: %1 !").arg(caminho);
    return {};
}

bool TfrmCadastroAparelho::gravaLinha()
{
    TCrudAparelhos& qry = qryCrudSAT();
    // There is nothing to save when the query is closed or only navigating, and that counts as
    // success.
    if (!qry.Active() || (qry.State() != TEstado::Editando && qry.State() != TEstado::Inserindo))
        return true;
    // Copies the fields into the query's row before the checks read it through FieldByName.
    ds->submit();
    if (const QString motivo = motivoParaNaoGravar(); !motivo.isEmpty()) {
        Mensagens::erro(this, motivo);
        return false;
    }
    try {
        const TCursorDeEspera espera;
        qry.Post();
    } catch (const std::exception& e) {
        Mensagens::erro(this, mensagemDe(e));
        return false;
    }
    // Reached only after Post succeeded; on any refusal the row stays in edit and m_alterado stays
    // set.
    m_alterado = false;
    return true;
}

bool TfrmCadastroAparelho::saiDaLinha()
{
    TCrudAparelhos& qry = qryCrudSAT();
    if (qry.State() != TEstado::Editando && qry.State() != TEstado::Inserindo)
        return true;
    // An edit with changes must be saved before the row can be left; one without changes, such as
    // a fresh Append left untouched, is cancelled.
    if (m_alterado)
        return gravaLinha();
    qry.Cancel();
    return true;
}

void TfrmCadastroAparelho::linhaDaGradeEscolhida(const QModelIndex& atual)
{
    TCrudAparelhos& qry = qryCrudSAT();
    if (m_mexendoNaLista || !qry.Active() || !atual.isValid() || atual.row() == qry.RecNo())
        return;
    const int escolhida = atual.row();
    const QScopedValueRollback<bool> mexendo(m_mexendoNaLista, true);
    // When saving fails, the selection is put back on the query's current row, so the grid and the
    // fields agree.
    if (!saiDaLinha()) {
        linhaAtualMudou(qry.RecNo());
        return;
    }
    // Moves only to an index within the query's record count.
    if (escolhida < qry.RecordCount())
        qry.moveTo(escolhida);
}

void TfrmCadastroAparelho::linhaAtualMudou(int linha)
{
    // A row of -1 means there is no current row, so the fields are disabled and emptied.
    const bool haLinha = linha >= 0;
    for (QWidget* campo :
         std::initializer_list<QWidget*>{dbedtNumeroSerie, dbedtCodigoAtivacao, dbedtCaminhoDLL,
                                         btn6, dbcbbModeloDLL, dbcbbVersaoLayout, dbchkSTATUS})
        campo->setEnabled(haLinha);
    if (haLinha) {
        ds->setCurrentIndex(linha);
    } else {
        for (QLineEdit* edt : {dbedtNumeroSerie, dbedtCodigoAtivacao, dbedtCaminhoDLL})
            edt->clear();
        dbcbbModeloDLL->setCurrentIndex(-1);
        dbcbbVersaoLayout->setEditText(QString());
        dbchkSTATUS->setChecked(false);
    }
    QItemSelectionModel* selecao = dbgrd1->selectionModel();
    const QModelIndex indice = m_grade->index(linha, 0);
    // Set only when the grid's current row differs; the selection signal this sends finds that row
    // already current in the query and returns.
    if (haLinha && selecao->currentIndex().row() != linha)
        selecao->setCurrentIndex(indice,
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (haLinha)
        dbgrd1->scrollTo(indice);
    estadoMudou();
}

void TfrmCadastroAparelho::estadoMudou()
{
    using TIndicador = TColunasDaGrade::Indicador;
    const TCrudAparelhos& qry = qryCrudSAT();
    TIndicador indicador = TIndicador::Nenhum;
    switch (qry.State()) {
    case TEstado::Navegando:
        indicador = TIndicador::Navegando;
        break;
    case TEstado::Editando:
        indicador = TIndicador::Editando;
        break;
    case TEstado::Inserindo:
        indicador = TIndicador::Inserindo;
        break;
    case TEstado::Fechado:
        break;
    }
    // The row marker follows the query's state; with no open query, no row is marked.
    m_grade->marcaLinha(qry.Active() ? qry.RecNo() : -1, indicador);
}

void TfrmCadastroAparelho::btn6Click()
{
    const QString arquivo = Mensagens::arquivoParaAbrir(this, QString(), QString());
    // A chosen file is ignored while the path field is disabled, that is, when there is no current
    // row.
    if (arquivo.isEmpty() || !dbedtCaminhoDLL->isEnabled())
        return;
    // Stored as an absolute path with the platform's separators, then marked as a change, as
    // typing would be.
    dbedtCaminhoDLL->setText(QDir::toNativeSeparators(QFileInfo(arquivo).absoluteFilePath()));
    campoAlterado();
}

void TfrmCadastroAparelho::btn7Click()
{
    TCrudAparelhos& qry = qryCrudSAT();
    // Held across both saiDaLinha and Append, whose row changes come from the dialog itself.
    const QScopedValueRollback<bool> mexendo(m_mexendoNaLista, true);
    if (!qry.Active() || !saiDaLinha())
        return;
    try {
        qry.Append();
    } catch (const std::exception& e) {
        Mensagens::erro(this, mensagemDe(e));
        return;
    }
    // A new row starts unchanged, so leaving it without typing cancels the insertion.
    m_alterado = false;
    dbedtNumeroSerie->setFocus();
}

void TfrmCadastroAparelho::btn9Click()
{
    gravaLinha();
}

void TfrmCadastroAparelho::btn8Click()
{
    TCrudAparelhos& qry = qryCrudSAT();
    if (!qry.Active() || qry.RecNo() < 0)
        return;
    if (!Mensagens::pergunta(this, QStringLiteral("Deseja excluir esse Aparelho ?")))
        return;
    try {
        const QScopedValueRollback<bool> mexendo(m_mexendoNaLista, true);
        const TCursorDeEspera espera;
        // Delete moves the current row; the flag stops the grid handler from reacting to that
        // move.
        qry.Delete();
    } catch (const std::exception& e) {
        Mensagens::erro(this, mensagemDe(e));
        return;
    }
    m_alterado = false;
}

QString TfrmCadastroAparelho::numeroSerieSelecionado() const
{
    const TCrudAparelhos& qry = qryCrudSAT();
    // Empty when there is no current row or during an insertion, since an unsaved row names no
    // registered device.
    if (!qry.Active() || qry.RecNo() < 0 || qry.State() == TEstado::Inserindo)
        return {};
    // Taken from the field, so typed but unsaved edits to the serial number count.
    return dbedtNumeroSerie->text();
}

TComandosAparelho TfrmCadastroAparelho::comandos()
{
    // A new command object for each click, given the predicate that reports a test run in
    // progress.
    return TComandosAparelho(this, *dmSAT, m_testeEmAndamento);
}

void TfrmCadastroAparelho::btn1Click()
{
    comandos().doConsultaStatus(numeroSerieSelecionado());
}

void TfrmCadastroAparelho::btn2Click()
{
    comandos().doStatusOperacional(numeroSerieSelecionado());
}

void TfrmCadastroAparelho::btn10Click()
{
    comandos().doTesteFimAFim(numeroSerieSelecionado());
}

void TfrmCadastroAparelho::btn3Click()
{
    comandos().doExtraiLog(numeroSerieSelecionado());
}

void TfrmCadastroAparelho::btn4Click()
{
    comandos().doAtiva(numeroSerieSelecionado());
}

void TfrmCadastroAparelho::btn5Click()
{
    comandos().doAssociaAssinatura(numeroSerieSelecionado());
}
