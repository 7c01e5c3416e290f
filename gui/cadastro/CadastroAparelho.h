#pragma once

#include "data/UsoExclusivo.h"

#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDataWidgetMapper;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TColunasDaGrade;
class TComandosAparelho;
class TCrudAparelhos;

// The device registry: adds, edits, switches off and deletes the rows of TB_APARELHO_SAT through
// the persistence module's editable device list, and runs the device commands on the selected
// row. The list is opened when the window shows and closed, discarding pending edits, when it
// closes; the window holds the persistence module's turn meanwhile. The device commands ask
// aTesteEmAndamento whether a device test run is using the driver.
class TfrmCadastroAparelho final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmCadastroAparelho(std::function<bool()> aTesteEmAndamento,
                                  QWidget* parent = nullptr);
    ~TfrmCadastroAparelho() override;

    void done(int resultado) override;

protected:
    void showEvent(QShowEvent* evento) override;

private slots:
    void FormShow();
    void FormClose();

    void btn6Click();
    void btn7Click();
    void btn8Click();
    void btn9Click();

    void btn1Click();
    void btn2Click();
    void btn10Click();
    void btn3Click();
    void btn4Click();
    void btn5Click();

private:
    void criaControles();
    void criaGrade();
    void ligaCampos();
    void defineOrdemDoTeclado();

    TCrudAparelhos& qryCrudSAT() const;
    // Puts the current row into edit the moment the operator changes one of its fields.
    void campoAlterado();
    // Saves the row being edited or inserted; true when there is nothing left pending.
    bool gravaLinha();
    // Why the row as the fields show it cannot be saved; empty when it can.
    QString motivoParaNaoGravar() const;
    // Leaves the row being edited or inserted as a data grid does before moving: saves it when
    // the operator changed it, otherwise drops it.
    bool saiDaLinha();
    void linhaDaGradeEscolhida(const QModelIndex& atual);
    void linhaAtualMudou(int linha);
    void estadoMudou();
    // The serial number the device commands act on, as the field shows it; empty when no stored
    // row is selected (an empty list, or a row being appended).
    QString numeroSerieSelecionado() const;
    TComandosAparelho comandos();

    QLabel* lbl1 = nullptr;
    QLineEdit* dbedtNumeroSerie = nullptr;
    QLabel* lbl6 = nullptr;
    QLabel* lbl4 = nullptr;
    QLineEdit* dbedtCodigoAtivacao = nullptr;
    QLabel* lbl2 = nullptr;
    QLineEdit* dbedtCaminhoDLL = nullptr;
    QPushButton* btn6 = nullptr;
    QLabel* lbl3 = nullptr;
    QComboBox* dbcbbModeloDLL = nullptr;
    QLabel* lbl5 = nullptr;
    QComboBox* dbcbbVersaoLayout = nullptr;
    QCheckBox* dbchkSTATUS = nullptr;
    QPushButton* btn7 = nullptr;
    QPushButton* btn9 = nullptr;
    QPushButton* btn8 = nullptr;
    QTableView* dbgrd1 = nullptr;
    QPushButton* btn1 = nullptr;
    QPushButton* btn2 = nullptr;
    QPushButton* btn10 = nullptr;
    QPushButton* btn3 = nullptr;
    QPushButton* btn4 = nullptr;
    QPushButton* btn5 = nullptr;

    TColunasDaGrade* m_grade = nullptr;
    QDataWidgetMapper* ds = nullptr;
    std::optional<TTurno> m_turno;
    std::function<bool()> m_testeEmAndamento;
    bool m_alterado = false;
    bool m_aberta = false;
    // Set while the window itself changes the list, so that the grid following it is not
    // taken for the operator choosing a row.
    bool m_mexendoNaLista = false;
};
