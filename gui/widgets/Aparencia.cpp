#include "gui/widgets/Aparencia.h"

#include <QScreen>
#include <QWidget>

namespace Aparencia
{

void mapeiaFamilias()
{
    // A function-local static runs its initializer only once per process, so the substitutions are
    // registered only on the first call.
    static const bool mapeadas = [] {
        QFont::insertSubstitutions(
            QStringLiteral("Segoe UI"),
            {QStringLiteral("Carlito"), QStringLiteral("DejaVu Sans Condensed")});
        QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
        return true;
    }();
    Q_UNUSED(mapeadas);
}

QFont fonte(int pixels)
{
    mapeiaFamilias();
    QFont f;
    f.setFamily(QStringLiteral("Segoe UI"));
    f.setPixelSize(pixels);
    return f;
}

void centralizaNaTela(QWidget* janela)
{
    // A window that has no screen stays where it is.
    if (const QScreen* tela = janela->screen()) {
        QRect moldura = janela->frameGeometry();
        moldura.moveCenter(tela->availableGeometry().center());
        janela->move(moldura.topLeft());
    }
}

} // namespace Aparencia
