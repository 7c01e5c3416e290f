#pragma once

#include <QString>

// A document the device refuses: the rejection code of the standard (1xxx) and the reason.
// Thrown while a document is read or authorised, and turned into the answer by the caller.
struct Rejeicao {
    int codigo = 1999;
    QString mensagem;
};
