#pragma once

#include <QString>

class TCFe;
class TCFeCanc;

// Whether the document a device kept under a claim's session is the coupon that claim sent: a
// session number may come back to a device, and an answer recovered from an earlier use of it
// would otherwise end the wrong row. Each gives what differs, empty when it is the same coupon.
namespace ConferenciaDoDocumento
{

// The sale as sent against the sale the device authorised: the issuer, the register, the number
// of items and what was paid.
QString daVenda(const TCFe& aEnviada, const TCFe& aAutorizada);
// The authorised sale a cancellation was sent for against the cancellation the device
// authorised: the sale it undoes.
QString doCancelamento(const TCFe& aVenda, const TCFeCanc& aCancelamento);

} // namespace ConferenciaDoDocumento
