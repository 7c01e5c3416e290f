#pragma once

#include <QString>

class TCFe;

namespace CFeLeitura
{

// Reads a sale document over the model by the rules of TCFe::LoadFromXml; throws EVorantis
// naming the element and the value at fault.
void le(const QString& documento, TCFe& cfe);

} // namespace CFeLeitura
