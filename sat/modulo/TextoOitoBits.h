#pragma once

#include <QByteArray>
#include <QString>

// The hand-over of a queued document to the document models, which take 8-bit text in the
// system's code page (Windows-1252).
namespace TextoOitoBits
{

// The document in Windows-1252. A character that code page cannot hold would reach the device as
// "?", so it raises EVorantis naming the character and its line instead; the check covers the text
// as the document is read too, where character references and UTF-8 bytes become characters.
QByteArray documentoParaModelo(const QString& aXML);

} // namespace TextoOitoBits
