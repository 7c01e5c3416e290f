/*
 * Builds the main window and ties it to the monitor cycle. The constructor creates the log, the
 * button and the menus, then hands the cycle its three steps, which forward to TEtapasDoMonitor
 * with this window as the log. The first show centres the window and reads the interval and
 * auto-start settings, and the menu actions are refused while the cycle is busy. Closing goes
 * through encerra, which stops the cycle and quits at once or, while a pass or test is running,
 * disables the controls and quits on the cycle's ocioso signal.
 */
#include "gui/Principal.h"

#include "config/HelperIni.h"
#include "gui/cadastro/CadastroAparelho.h"
#include "gui/configuracoes/Configuracoes.h"
#include "gui/widgets/Janelas.h"
#include "gui/widgets/Mensagens.h"
#include "monitor/Entrega.h"
#include "monitor/TextoDoLog.h"
#include "monitor/Versao.h"
#include "monitor/passes/Interrupcao.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

// Global pointer to the main window; the destructor clears it only if it still points here.
TfrmPrincipal* frmPrincipal = nullptr;
TfrmConfiguracoes* frmConfiguracoes = nullptr;
TfrmCadastroAparelho* frmCadastroAparelho = nullptr;

namespace
{

const QString kIniciarMonitor = QStringLiteral("INICIAR MONITOR");
const QString kPararMonitor = QStringLiteral("PARAR MONITOR");
const QString kFinalizando = QStringLiteral("FINALIZANDO ...");
const QString kPararMonitoramento = QStringLiteral("É necessário parar o Monitoramento !");
const QString kTesteEmAndamento =
    QStringLiteral("É necessário aguardar o fim do Teste dos Aparelhos !");
const QString kPerguntaEncerrar = QStringLiteral("Deseja mesmo encerrar o Vorantis ?");

QFont fonte(const QString& aFamilia, int aPixels, QFont::StyleHint aDica)
{
    QFont f(aFamilia);
    f.setPixelSize(aPixels);
    f.setStyleHint(aDica);
    return f;
}

} // namespace

TfrmPrincipal::TfrmPrincipal(TEtapasDoMonitor aEtapas, QWidget* aPai)
    : QMainWindow(aPai, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_etapas(std::move(aEtapas))
{
    setObjectName(QStringLiteral("frmPrincipal"));
    setWindowTitle(QStringLiteral("VORANTIS"));
    setFont(fonte(QStringLiteral("Segoe UI"), 12, QFont::SansSerif));
    criaControles();
    criaMenus();

    // tmr points at the cycle's own timer, so the window does not own it.
    tmr = &m_ciclo.timer();
    tmr->setInterval(3000);
    m_ciclo.defineEtapas([this] { doProcessaVendas(); }, [this] { doProcessaCancelamentos(); });
    m_ciclo.defineTeste([this] { doTestarAparelhos(); });
    connect(&m_ciclo, &TCicloMonitor::monitorandoMudou, this, &TfrmPrincipal::atualizaBotao);
    ligaDespertador(m_ciclo, m_despertador, *this);

    // The central area is fixed first, so that sizeHint includes the menu bar around it; the
    // window is then fixed to that size.
    centralWidget()->setFixedSize(440, 553);
    setFixedSize(sizeHint());
}

TfrmPrincipal::~TfrmPrincipal()
{
    // Stops the cycle and waits for its work before the window members that its steps call back
    // into are destroyed.
    m_ciclo.para();
    m_ciclo.aguardaFim();
    if (frmPrincipal == this)
        frmPrincipal = nullptr;
}

void TfrmPrincipal::criaControles()
{
    auto* area = new QWidget(this);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    mmoLog = new QPlainTextEdit(area);
    mmoLog->setObjectName(QStringLiteral("mmoLog"));
    mmoLog->setReadOnly(true);
    mmoLog->setFont(fonte(QStringLiteral("Courier New"), 12, QFont::TypeWriter));
    mmoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mmoLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mmoLog->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QPalette creme = mmoLog->palette();
    creme.setColor(QPalette::Base, QColor(255, 251, 240));
    mmoLog->setPalette(creme);
    // A custom context menu lets criaMenus show pm1 in place of the editor's own menu.
    mmoLog->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* margem = new QVBoxLayout;
    margem->setContentsMargins(3, 3, 3, 3);
    margem->addWidget(mmoLog);
    layout->addLayout(margem, 1);

    btnMonitorar = new QPushButton(kIniciarMonitor, area);
    btnMonitorar->setObjectName(QStringLiteral("btnMonitorar"));
    btnMonitorar->setFixedHeight(57);
    btnMonitorar->setCursor(Qt::PointingHandCursor);
    btnMonitorar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(btnMonitorar);
    connect(btnMonitorar, &QPushButton::clicked, this, &TfrmPrincipal::btnMonitorarClick);

    setCentralWidget(area);
}

void TfrmPrincipal::criaMenus()
{
    mm1 = new QMenuBar(this);
    mm1->setObjectName(QStringLiteral("mm1"));
    setMenuBar(mm1);

    c1 = mm1->addMenu(QStringLiteral("Opções"));
    c1->setObjectName(QStringLiteral("c1"));
    C3 = c1->addAction(QStringLiteral("Configurações"), this, &TfrmPrincipal::C3Click);
    C3->setObjectName(QStringLiteral("C3"));
    C2 = c1->addAction(QStringLiteral("Cadastro de SAT"), this, &TfrmPrincipal::C2Click);
    C2->setObjectName(QStringLiteral("C2"));
    T1 = c1->addAction(QStringLiteral("Testar Aparelhos"), this, &TfrmPrincipal::T1Click);
    T1->setObjectName(QStringLiteral("T1"));
    F1 = mm1->addAction(QStringLiteral("Fechar"), this, &TfrmPrincipal::F1Click);
    F1->setObjectName(QStringLiteral("F1"));

    pm1 = new QMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
    L1 = pm1->addAction(QStringLiteral("Limpar Log"), this, &TfrmPrincipal::L1Click);
    L1->setObjectName(QStringLiteral("L1"));
    connect(mmoLog, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& aPonto) { pm1->exec(mmoLog->mapToGlobal(aPonto)); });
}

void TfrmPrincipal::showEvent(QShowEvent* aEvento)
{
    QMainWindow::showEvent(aEvento);
    // showEvent runs on every show, including after a restore; m_mostrado limits the centring and
    // FormShow to the first show.
    if (m_mostrado)
        return;
    m_mostrado = true;
    if (const QScreen* tela = screen())
        move(tela->availableGeometry().center() - rect().center());
    FormShow();
}

void TfrmPrincipal::FormShow()
{
    setWindowTitle(windowTitle() + QStringLiteral(" - [") + doGetBuildInfo(QString()) +
                   QStringLiteral("]"));
    // Interval read from the settings, with 3 when the key is absent.
    m_ciclo.defineIntervalo(THelperIni::doLeInteger(ChavesIni::kSecaoConfiguracao,
                                                    ChavesIni::kIntervaloMonitoramento, 3));
    if (THelperIni::doLeBoolean(ChavesIni::kSecaoConfiguracao, ChavesIni::kIniciarAutomaticamente,
                                false))
        m_ciclo.inicia();
}

// An empty name gives this build's version; any other name is read as an executable's path.
QString TfrmPrincipal::doGetBuildInfo(const QString& AExecutavel)
{
    if (AExecutavel.isEmpty())
        return versaoDestaCompilacao();
    return versaoDoExecutavel(AExecutavel);
}

void TfrmPrincipal::atualizaBotao()
{
    // Once encerra has run, the button keeps its finishing text.
    if (m_encerrando)
        return;
    btnMonitorar->setText(m_ciclo.monitorando() ? kPararMonitor : kIniciarMonitor);
}

void TfrmPrincipal::btnMonitorarClick()
{
    if (m_encerrando)
        return;
    m_ciclo.alterna();
}

// Returns true, after showing the error, while the cycle is busy; C3, C2 and T1 call this before
// doing anything.
bool TfrmPrincipal::guardaRecusa()
{
    if (m_ciclo.monitorOcupado()) {
        Mensagens::erro(this, kPararMonitoramento);
        return true;
    }
    return false;
}

void TfrmPrincipal::C3Click()
{
    if (guardaRecusa())
        return;
    abreModal(frmConfiguracoes);
}

void TfrmPrincipal::C2Click()
{
    if (guardaRecusa())
        return;
    // The registry window runs device commands on the one SAT driver that a test run is using.
    if (m_ciclo.testeEmAndamento()) {
        Mensagens::erro(this, kTesteEmAndamento);
        return;
    }
    // The predicate lets the dialog keep checking for a test started while it is open.
    abreModal(frmCadastroAparelho, [this] { return m_ciclo.testeEmAndamento(); });
}

void TfrmPrincipal::T1Click()
{
    if (guardaRecusa())
        return;
    // iniciaTeste returns false when a test is already running.
    if (!m_ciclo.iniciaTeste())
        Mensagens::erro(this, kTesteEmAndamento);
}

void TfrmPrincipal::L1Click()
{
    mmoLog->clear();
}

void TfrmPrincipal::F1Click()
{
    if (m_encerrando)
        return;
    if (Mensagens::pergunta(this, kPerguntaEncerrar))
        encerra();
}

void TfrmPrincipal::closeEvent(QCloseEvent* aEvento)
{
    if (FormCloseQuery())
        aEvento->accept();
    else
        aEvento->ignore();
}

bool TfrmPrincipal::FormCloseQuery()
{
    // A second close during shutdown is accepted only when no pass or test is still running;
    // otherwise the window stays until ocioso quits the program.
    if (m_encerrando)
        return !m_ciclo.passeEmAndamento() && !m_ciclo.testeEmAndamento();
    if (!Mensagens::pergunta(this, kPerguntaEncerrar))
        return false;
    encerra();
    // The question was answered Yes and encerra has run; the close itself is accepted only when
    // nothing is working.
    return !m_ciclo.passeEmAndamento() && !m_ciclo.testeEmAndamento();
}

void TfrmPrincipal::encerra()
{
    m_encerrando = true;
    m_ciclo.para();
    const bool trabalhando = m_ciclo.passeEmAndamento() || m_ciclo.testeEmAndamento();
    if (trabalhando) {
        btnMonitorar->setText(kFinalizando);
        btnMonitorar->setEnabled(false);
        mm1->setEnabled(false);
        // Queued, so quit runs from the event loop after the signal's emitter returns.
        connect(&m_ciclo, &TCicloMonitor::ocioso, qApp, &QCoreApplication::quit,
                Qt::QueuedConnection);
        return;
    }
    QCoreApplication::quit();
}

void TfrmPrincipal::encerraPorSinal()
{
    // Requests the passes' interruption, then shuts down without the question; a second signal
    // only repeats the request.
    InterrupcaoDosPasses::pede();
    if (!m_encerrando)
        encerra();
}

void TfrmPrincipal::restaura()
{
    // showNormal undoes a minimise; raise and activateWindow then bring the window to the front.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void TfrmPrincipal::escreveNoLog(const QString& aTexto)
{
    // linhasDoLog splits the text into the lines that are appended one by one.
    for (const QString& linha : linhasDoLog(aTexto))
        mmoLog->appendPlainText(linha);
}

void TfrmPrincipal::doAdicionaLog(const QString& aTexto)
{
    // Captures aTexto by reference, which holds because the caller waits until the call has run.
    executaNaThreadDe(this, [this, &aTexto] { escreveNoLog(aTexto); });
}

void TfrmPrincipal::doLimpaLog()
{
    executaNaThreadDe(this, [this] { mmoLog->clear(); });
}

void TfrmPrincipal::doLimpaEAdicionaLog(const QString& aTexto)
{
    executaNaThreadDe(this, [this, &aTexto] {
        mmoLog->clear();
        escreveNoLog(aTexto);
    });
}

void TfrmPrincipal::doMonitoraFila()
{
    m_ciclo.doMonitoraFila();
}

void TfrmPrincipal::doProcessaVendas()
{
    m_etapas.doProcessaVendas(*this);
}

void TfrmPrincipal::doProcessaCancelamentos()
{
    m_etapas.doProcessaCancelamentos(*this);
}

void TfrmPrincipal::doTestarAparelhos()
{
    m_etapas.doTestarAparelhos(*this);
}
