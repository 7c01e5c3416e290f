#pragma once

#include <QString>

// The base folder: database file, driver logs and saved documents live under it. It is fixed
// unless the program was started with another one.
namespace PastaBase
{

#ifdef _WIN32
inline constexpr const char* kPadrao = "C:\\vorantis\\";
#else
inline constexpr const char* kPadrao = "/var/lib/vorantis/";
#endif

// The base folder in use, always ending in the platform's separator.
QString caminho();

// Uses another folder as the base folder (the program's --pasta-base); an empty text restores
// the fixed one.
void escolhe(const QString& pasta);

// The same, for tests.
inline void substituiParaTestes(const QString& pasta)
{
    escolhe(pasta);
}

// A path under the base folder, built from its parts with the platform's separator.
QString sob(const QStringList& partes);

} // namespace PastaBase
