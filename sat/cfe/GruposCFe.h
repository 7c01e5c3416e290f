#pragma once

#include "sat/cfe/CFeTipos.h"

#include <QString>

class TLeitorXml;
class TEscritorXml;

// Groups the sale and the cancellation share, read and written the same way in both.
namespace GruposCFe
{

// The access key of an Id attribute: upper-cased, every "CFE" removed.
QString chaveDoId(const QString& id);

// Reads the whole ide group over the model's: a field the document lacks becomes empty or 0,
// except mod, which is kept.
void leIde(TLeitorXml& leitor, Tide& ide);

// Reads emit over the model's: CNPJ, xNome, xFant, IE and IM keep the model's value when the
// document's is blank; the codes only change when present.
void leEmit(TLeitorXml& leitor, Temit& emitente);

// Reads dest: CNPJ or CPF, and xNome.
void leDest(TLeitorXml& leitor, Tdest& dest);

TobsFisco leObsFisco(TLeitorXml& leitor);
void leSignature(TLeitorXml& leitor, TSignature& signature);

// ide as the application sends it: CNPJ, signAC, numeroCaixa.
void escreveIde(TEscritorXml& escritor, const Tide& ide);

// The buyer's CNPJ (14 digits) or CPF (any other length); nothing for an empty one.
void escreveDocumentoDoComprador(TEscritorXml& escritor, const QString& cnpjCpf);

void escreveObsFisco(TEscritorXml& escritor, const TobsFisco& obs);
void escreveSignature(TEscritorXml& escritor, const TSignature& signature);

} // namespace GruposCFe
