#pragma once

#include <QByteArray>
#include <QString>

// The system's 8-bit code page is Windows-1252 on every platform.
namespace CodePage
{

// A character that Windows-1252 cannot hold becomes '?'.
QByteArray paraCp1252(const QString& texto);
QString deCp1252(const QByteArray& bytes);

} // namespace CodePage
