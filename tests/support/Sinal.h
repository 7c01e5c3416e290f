#pragma once

#include <QProcess>

// Sends aSinal to the child while it still runs; false, and nothing sent, once it has ended. An
// ended QProcess reports the process id 0, and kill(0, ...) would signal the test's own process
// group: ctest and every script above it.
bool sinalizaSeRodando(QProcess& aFilho, int aSinal);
