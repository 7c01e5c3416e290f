/*
 * Builds the dialogs' font and centres windows on the usable area of their own screen, leaving out
 * taskbars.
 */
#include "widgets/Aparencia.h"

#include <QScreen>
#include <QWidget>

namespace Aparencia
{

QFont fonte(int pixels)
{
    QFont f;
    f.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans Condensed")});
    f.setPixelSize(pixels);
    return f;
}

void centralizaNaTela(QWidget* janela)
{
    // A window without a screen is left where it is.
    if (const QScreen* tela = janela->screen()) {
        QRect moldura = janela->frameGeometry();
        moldura.moveCenter(tela->availableGeometry().center());
        janela->move(moldura.topLeft());
    }
}

} // namespace Aparencia
