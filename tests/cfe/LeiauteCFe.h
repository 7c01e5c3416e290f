#pragma once

#include "ArvoreXml.h"

#include <QStringList>

// Checks a document against the application's CF-e-SAT layout: order of the elements, which
// are required, how often they repeat, their attributes and the format of every value.
// Returns the problems found; an empty list means the document fits.
namespace LeiauteCFe
{

enum class Textos {
    // Values as the application may write them: any text, line breaks included.
    Livres,
    // Values as the regeneration writes them: printable ASCII, no blank at either end.
    Limpos
};

QStringList confereVenda(const NoXml& documento, Textos textos);
QStringList confereCancelamento(const NoXml& documento, Textos textos);

} // namespace LeiauteCFe
