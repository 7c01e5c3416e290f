#pragma once

#include <QFont>

class QWidget;

// The look shared by the program's dialogs.
namespace Aparencia
{

// "Segoe UI" at this many pixels; where it is missing (outside Windows), a condensed face of
// about its width, so that captions fit the places the windows give them.
QFont fonte(int pixels);

// Moves a window that is about to show to the middle of its screen.
void centralizaNaTela(QWidget* janela);

} // namespace Aparencia
