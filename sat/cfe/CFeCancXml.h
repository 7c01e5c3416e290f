#pragma once

#include <QByteArray>
#include <QString>

class TCFeCanc;

namespace CFeCancXml
{

// Reads a cancellation document into a cleared model; throws EVorantis naming the element
// and the value at fault.
void le(const QString& documento, TCFeCanc& canc);

// The cancellation in the layout the application sends: chCanc, ide, empty emit and total,
// dest with the buyer only for sales of layouts before 0.07, infAdic only with observations.
QByteArray escreve(const TCFeCanc& canc);

} // namespace CFeCancXml
