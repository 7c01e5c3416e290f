#pragma once

#include <QString>

// The fixed base folder: database file, driver logs and saved documents live under it.
namespace PastaBase {

#ifdef _WIN32
inline constexpr const char* kPadrao = "C:\\vorantis\\";
#else
inline constexpr const char* kPadrao = "/var/lib/vorantis/";
#endif

// The base folder in use, always ending in the platform's separator.
QString caminho();

// Only for tests: use another folder as the base folder; an empty text restores the fixed one.
void substituiParaTestes(const QString& pasta);

// A path under the base folder, built from its parts with the platform's separator.
QString sob(const QStringList& partes);

} // namespace PastaBase
