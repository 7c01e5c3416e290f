#pragma once

#include <QString>

class QApplication;

// The program's visual style "Windows10 SlateGray", a style sheet carried as a resource, and the
// faces that stand in for the windows' families (Aparencia::mapeiaFamilias). When the style
// cannot be applied, an error box says so and the program keeps the default look.
bool aplicaEstilo(QApplication& aAplicacao, const QString& aRecurso = {});
