#pragma once

#include "Autorizacao.h"
#include "Estado.h"

#include <QByteArray>
#include <QString>

class NoXml;

// An authorised document with what the answer repeats of it.
struct Emitido {
    QByteArray xml;
    QString chave;     // 44 digits
    QString timeStamp; // AAAAMMDDHHMMSS
    QString vCFe;
    QString destTag; // "CNPJ", "CPF" or empty
    QString destDocumento;
    QString assinaturaQRCODE;
};

namespace Emissao
{

// Authorises a sale the layout check accepted: item values, apportioned subtotal discount or
// surcharge, taxes, totals and change, the key and the signatures. Throws Rejeicao when the
// amounts do not add up (payment below the total, a discount above the value...).
Emitido venda(const NoXml& cfe, const ContextoEmissao& contexto);

// Authorises the cancellation of `venda`, the device's last sale.
Emitido cancelamento(const NoXml& cfeCanc, const UltimaVenda& venda,
                     const ContextoEmissao& contexto);

} // namespace Emissao
