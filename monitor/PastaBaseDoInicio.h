#pragma once

#include <QString>
#include <QStringList>

// The base folder the program runs with, chosen at the start: the folder given on the command
// line as "--pasta-base PASTA" or "--pasta-base=PASTA", else the one in the environment variable
// VORANTIS_BASE, else the fixed one. An installer or a test keeps the program's files elsewhere
// with it.
namespace PastaBaseDoInicio
{

// Applies the choice made by the program's arguments (the program's name first) and
// environment. Returns what is wrong with the command line, empty when nothing is.
QString aplica(const QStringList& aArgumentos);

} // namespace PastaBaseDoInicio
