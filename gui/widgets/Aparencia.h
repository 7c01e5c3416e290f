#pragma once

#include <QFont>

class QWidget;

// The look shared by the program's dialogs.
namespace Aparencia
{

// "Segoe UI" at this many pixels; where it is missing (outside Windows), the face mapeiaFamilias()
// puts in its place, so that captions fit the places the windows give them.
QFont fonte(int pixels);

// Where the windows' families ("Segoe UI", "Courier New") are missing, free faces of close
// metrics from Debian's archive stand in for them: Carlito and Liberation Mono. Affects every
// font of the program; call it before the first window is built.
void mapeiaFamilias();

// Moves a window that is about to show to the middle of its screen.
void centralizaNaTela(QWidget* janela);

} // namespace Aparencia
