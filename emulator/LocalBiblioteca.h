#pragma once

#include <QString>

// The folder of the library file this code was loaded from: the emulated device's folder.
QString pastaDaBiblioteca();
