#pragma once

#include <QString>
#include <QStringList>

// The queue's wake-up writes its lines ("Avisos da fila ligados ...", "... sem efeito ...",
// "... desligados ...") when the database answers its attachment, from a thread of its own: among
// the lines of a monitor's passes they fall at no fixed place, later under a slow build. A test
// that compares what a monitor wrote sets them apart first, and checks them on their own.
namespace AvisosDaFila
{

bool eAviso(const QString& aLinha);

struct TSeparadas {
    QStringList outras; // the passes' lines, in order
    QStringList avisos; // the wake-up's lines, in order
};

TSeparadas separa(const QStringList& aLinhas);

} // namespace AvisosDaFila
