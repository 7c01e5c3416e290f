#pragma once

#include "ConfiguracaoEmulador.h"
#include "NoXml.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// What every authorised document shares: the device's data, the issuer's registration, the
// QR code signature and the signature element.
struct ContextoEmissao {
    ConfiguracaoEmulador configuracao;
    QDateTime momento;
    int nCFe = 0;
    int cNF = 0;
};

namespace Autorizacao
{

// A random cNF of six digits.
int sorteiaCNF();

// The issuer as the tax authority registered it for the activated CNPJ: invented, but the
// same for the same CNPJ. With regime (cRegTrib) only for sales.
NoXml emitente(const ConfiguracaoEmulador& configuracao, const NoXml* enviado,
               const QString& cRegTrib);

// 344 base64 characters, the size of the device's RSA-2048 signature of the QR code text.
QString assinaturaQRCODE();

// The enveloped signature of infCFe: a real SHA-256 digest of its canonical text; the
// signature value and certificate are random, as the emulator holds no key.
NoXml assinatura(const NoXml& infCFe);

// The document as the device returns it: UTF-8, with the declaration unless switched off.
QByteArray documento(const NoXml& raiz, bool semDeclaracao);

} // namespace Autorizacao
