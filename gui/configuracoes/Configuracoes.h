#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TSpinInteiro;

// The settings dialog: loads every value of the settings file when shown and writes them all
// back when the operator presses its one button; it stays open after saving.
class TfrmConfiguracoes final : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmConfiguracoes(QWidget* parent = nullptr);

    void doLerConfig();
    void doGravarConfig();

protected:
    void showEvent(QShowEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;

private slots:
    void btn1Click();

private:
    void criaControles();
    void defineOrdemDoTeclado();
    // The first text that the settings file could not hand back whole, with its caption.
    QString textoLongoDemais() const;

    QLabel* lbl1 = nullptr;
    TSpinInteiro* seIntervalo = nullptr;
    QLabel* lbl2 = nullptr;
    QCheckBox* chkIniciarAutomaticamente = nullptr;
    QLabel* lbl3 = nullptr;
    TSpinInteiro* seQtdeTentativas = nullptr;
    QLabel* lbl4 = nullptr;
    QLineEdit* edtCnpjSW = nullptr;
    QLabel* lbl9 = nullptr;
    QComboBox* cbbRegime = nullptr;
    QLabel* lbl6 = nullptr;
    QLineEdit* edtCnpjEstabelecimento = nullptr;
    QLabel* lbl7 = nullptr;
    QLineEdit* edtIE = nullptr;
    QLabel* lbl5 = nullptr;
    QPlainTextEdit* mmoAssinatura = nullptr;
    QLabel* lbl8 = nullptr;
    QPushButton* btn1 = nullptr;
};
