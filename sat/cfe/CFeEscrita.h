#pragma once

#include <QByteArray>

class TCFe;

namespace CFeEscrita
{

// The sale in the layout the application sends: only the fields the application fills in,
// plus the signature when the model holds a complete one.
QByteArray escreve(const TCFe& cfe);

} // namespace CFeEscrita
