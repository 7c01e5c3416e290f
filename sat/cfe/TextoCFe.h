#pragma once

#include <QByteArray>
#include <QString>

// Text of CF-e documents: how their bytes become text and how a value is cleaned before it
// is written out.
namespace TextoCFe
{

// Decodes a document handed over as bytes. A document that declares an encoding other than
// UTF-8 is read as Windows-1252. One that declares UTF-8, or declares nothing, is read as
// UTF-8 when its bytes are valid UTF-8 and as Windows-1252 otherwise: the 8-bit text the
// SAT module hands over keeps its letters even when the document claims to be UTF-8.
QString decodificaDocumento(const QByteArray& bytes);

struct TRegrasTexto {
    bool retirarAcentos = true;
    bool retirarEspacos = true;
};

// A text value as it goes into a document: each character taken in Windows-1252 ('?' when it
// has no place there); with retirarAcentos the accented letters become base letters and every
// other character outside printable ASCII a blank; with retirarEspacos runs of blanks become
// one; line breaks are removed; with retirarEspacos leading and trailing blanks go too.
QString ajustaTexto(const QString& valor, const TRegrasTexto& regras);

// A street number of one or two digits padded with zeros to three; anything else unchanged.
QString ajustaNro(const QString& nro);

} // namespace TextoCFe
