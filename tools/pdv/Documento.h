#pragma once

#include <QByteArray>
#include <QString>

// Reads a CF-e document from a file as a point of sale would queue it. The file may be UTF-8 or
// Windows-1252 (its declaration decides; without one, text that is not valid UTF-8 is taken as
// Windows-1252). Raises EVorantis with a one-line message for a missing or unreadable file, one
// that is not well-formed XML, one whose root is not <CFe>, and one holding characters that the
// coupon table (Windows-1252) cannot keep.
QString leDocumento(const QString& aCaminho);

// The same checks on bytes already read; aNome names them in the messages.
QString documentoDe(const QByteArray& aBytes, const QString& aNome);
