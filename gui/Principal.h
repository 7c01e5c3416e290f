#pragma once

#include "monitor/CicloMonitor.h"
#include "monitor/DespertadorDaFila.h"
#include "monitor/EtapasDoMonitor.h"
#include "monitor/LogMonitor.h"

#include <QMainWindow>

class QAction;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TfrmCadastroAparelho;
class TfrmConfiguracoes;

// The main window: the monitor's log, its start/stop button and the menus. The log's three
// operations can be called from any thread; from a background thread each is handed to the
// window's thread, and the caller waits until it has been done.
class TfrmPrincipal final : public QMainWindow, public ILogMonitor
{
    Q_OBJECT

public:
    explicit TfrmPrincipal(TEtapasDoMonitor aEtapas, QWidget* aPai = nullptr);
    ~TfrmPrincipal() override;

    void doMonitoraFila();
    void doProcessaVendas();
    void doProcessaCancelamentos();
    void doTestarAparelhos();
    QString doGetBuildInfo(const QString& AExecutavel);

    void doAdicionaLog(const QString& aTexto) override;
    void doLimpaLog() override;
    void doLimpaEAdicionaLog(const QString& aTexto) override;

    bool monitorando() const { return m_ciclo.monitorando(); }
    bool passeEmAndamento() const { return m_ciclo.passeEmAndamento(); }
    bool testeEmAndamento() const { return m_ciclo.testeEmAndamento(); }
    TCicloMonitor& ciclo() { return m_ciclo; }

    // True once the close question was answered Yes; the window then only waits for the work
    // in progress to end before the program ends.
    bool encerrando() const { return m_encerrando; }
    // Waits, serving the hand-overs, until no pass and no test run is in progress.
    void aguardaFimDoTrabalho() { m_ciclo.aguardaFim(); }
    // Brings the window back for a second copy of the program that was started.
    void restaura();
    // A stop signal from the system (logout, shutdown): closes as "Fechar" does, without the
    // question, once the coupon in hand is finished.
    void encerraPorSinal();

    QMenuBar* mm1;
    QMenu* c1;
    QAction* C3;
    QAction* C2;
    QAction* T1;
    QAction* F1;
    QPlainTextEdit* mmoLog;
    QMenu* pm1;
    QAction* L1;
    QPushButton* btnMonitorar;
    QTimer* tmr;

    void btnMonitorarClick();
    void C3Click();
    void C2Click();
    void T1Click();
    void F1Click();
    void L1Click();

protected:
    void showEvent(QShowEvent* aEvento) override;
    void closeEvent(QCloseEvent* aEvento) override;

private:
    void FormShow();
    bool FormCloseQuery();
    void criaControles();
    void criaMenus();
    bool guardaRecusa();
    void atualizaBotao();
    void encerra();
    void escreveNoLog(const QString& aTexto);

    TEtapasDoMonitor m_etapas;
    TCicloMonitor m_ciclo;
    TDespertadorDaFila m_despertador;
    bool m_mostrado = false;
    bool m_encerrando = false;
};

extern TfrmPrincipal* frmPrincipal;
// The dialogs opened from the main window's menu, each reachable through its global while it is
// shown and null otherwise.
extern TfrmConfiguracoes* frmConfiguracoes;
extern TfrmCadastroAparelho* frmCadastroAparelho;
