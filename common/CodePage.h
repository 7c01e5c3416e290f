#pragma once

#include <QByteArray>
#include <QString>

// The system's 8-bit code page is Windows-1252 on every platform.
namespace CodePage
{

// A character that Windows-1252 cannot hold becomes '?'.
QByteArray paraCp1252(const QString& texto);
QString deCp1252(const QByteArray& bytes);

// Whether the character comes back unchanged from a trip to Windows-1252 and back.
bool representa(char32_t c);

} // namespace CodePage
