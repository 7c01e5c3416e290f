// Every caption and button text of the three windows fits its control at the places the windows
// give them, measured with the faces that stand in for the windows' families on this system.
#include "ComJanela.h"
#include "gui/Estilo.h"
#include "gui/Principal.h"
#include "gui/configuracoes/Configuracoes.h"
#include "gui/widgets/Aparencia.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionButton>

namespace
{

constexpr int kFolga = 3;

QString semAtalho(QString texto)
{
    return texto.remove(u'&');
}

// The room a control leaves for its text, as its style lays it out.
QRect areaDoTexto(QWidget* controle)
{
    if (auto* lbl = qobject_cast<QLabel*>(controle))
        return lbl->contentsRect().adjusted(lbl->margin(), lbl->margin(), -lbl->margin(),
                                            -lbl->margin());
    QStyleOptionButton opcao;
    opcao.initFrom(controle);
    if (auto* chk = qobject_cast<QCheckBox*>(controle)) {
        opcao.text = chk->text();
        return chk->style()->subElementRect(QStyle::SE_CheckBoxContents, &opcao, chk);
    }
    auto* btn = qobject_cast<QPushButton*>(controle);
    opcao.text = btn->text();
    return btn->style()->subElementRect(QStyle::SE_PushButtonContents, &opcao, btn);
}

// One line per text that does not fit its control, or a label that runs into another control.
QStringList textosCortados(QWidget* janela, const QStringList& outrosTextos = {})
{
    QStringList cortados;
    const QList<QWidget*> controles = janela->findChildren<QWidget*>();
    for (QWidget* controle : controles) {
        auto* lbl = qobject_cast<QLabel*>(controle);
        QAbstractButton* botao = qobject_cast<QPushButton*>(controle);
        if (!botao)
            botao = qobject_cast<QCheckBox*>(controle);
        if ((!lbl && !botao) || !controle->isVisibleTo(janela))
            continue;
        if (lbl && lbl->wordWrap()) {
            const QRect area = areaDoTexto(lbl);
            const int altura = lbl->heightForWidth(lbl->width());
            if (altura > lbl->height())
                cortados.append(QStringLiteral("%1 \"%2\": %3 high in %4 x %5")
                                    .arg(lbl->objectName(), lbl->text())
                                    .arg(altura)
                                    .arg(area.width())
                                    .arg(area.height()));
            continue;
        }
        QStringList textos{semAtalho(lbl ? lbl->text() : botao->text())};
        if (controle->objectName() == QStringLiteral("btnMonitorar"))
            textos += outrosTextos;
        const QRect area = areaDoTexto(controle);
        const QFontMetrics medida = controle->fontMetrics();
        for (const QString& texto : textos) {
            if (texto.isEmpty())
                continue;
            // The advance is the room the text takes across; down, the ink of its letters.
            const int largura = medida.horizontalAdvance(texto);
            const int altura = medida.tightBoundingRect(texto).height();
            if (largura > area.width() || altura > area.height())
                cortados.append(QStringLiteral("%1 \"%2\": %3 x %4 in %5 x %6")
                                    .arg(controle->objectName(), texto)
                                    .arg(largura)
                                    .arg(altura)
                                    .arg(area.width())
                                    .arg(area.height()));
        }
        if (!lbl)
            continue;
        // A caption that touches the box beside it reads as part of it.
        const QRect comFolga = lbl->geometry().adjusted(0, 0, kFolga, 0);
        for (QWidget* vizinho : controles) {
            if (vizinho != controle && vizinho->parentWidget() == controle->parentWidget() &&
                vizinho->isVisibleTo(janela) && vizinho->geometry().intersects(comFolga))
                cortados.append(QStringLiteral("%1 \"%2\" runs into %3")
                                    .arg(lbl->objectName(), lbl->text(), vizinho->objectName()));
        }
    }
    return cortados;
}

class TextosCabem : public ComJanela
{
protected:
    // The program's style and faces, as the program applies them before its first window.
    TextosCabem() { aplicaEstilo(*qApp); }
    ~TextosCabem() override { qApp->setStyleSheet(QString()); }
};

TEST_F(TextosCabem, TheWindowsFamiliesHaveFreeFacesOfCloseMetrics)
{
    EXPECT_EQ(QFontInfo(Aparencia::fonte(15)).family(), QStringLiteral("Carlito"));
    QFont log(QStringLiteral("Courier New"));
    log.setPixelSize(12);
    EXPECT_EQ(QFontInfo(log).family(), QStringLiteral("Liberation Mono"));
    EXPECT_TRUE(QFontInfo(log).fixedPitch());
}

TEST_F(TextosCabem, InTheRegistryWindow)
{
    abre();
    EXPECT_EQ(textosCortados(frm.get()), QStringList());
}

TEST_F(TextosCabem, InTheSettingsDialog)
{
    TfrmConfiguracoes dialogo;
    dialogo.show();
    EXPECT_EQ(textosCortados(&dialogo), QStringList());
}

TEST_F(TextosCabem, InTheMainWindowWithEveryCaptionOfItsButton)
{
    TfrmPrincipal janela{TEtapasDoMonitor()};
    janela.show();
    EXPECT_EQ(QFontInfo(janela.mmoLog->font()).family(), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(
        textosCortados(&janela, {QStringLiteral("INICIAR MONITOR"), QStringLiteral("PARAR MONITOR"),
                                 QStringLiteral("FINALIZANDO ...")}),
        QStringList());
}

} // namespace
