#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The two options every program of Vorantis answers before it starts anything: "--help" gives
// its usage and "--version" its name and version. The program prints the answer on standard
// output and ends with 0.
namespace OpcoesDoPrograma
{

// The answer to the first of the two options among aArgumentos (the program's name first);
// nothing when neither is there.
std::optional<QString> resposta(const QStringList& aArgumentos, const QString& aPrograma,
                                const QString& aUso);

// The same from main's own arguments, for a program that must answer before Qt starts (a window
// program needs a display for that).
std::optional<QString> resposta(int argc, char* argv[], const QString& aPrograma,
                                const QString& aUso);

} // namespace OpcoesDoPrograma
