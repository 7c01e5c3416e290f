#pragma once

#include <QByteArray>
#include <QString>
#include <variant>

// Why a request's body cannot be queued: the HTTP status and the message for the client.
struct TRecusaDoDocumento {
    int status;
    QString mensagem;
};

// The body of a sale or cancellation as the device will receive it: an XML document in UTF-8
// whose every character Windows-1252 (the database's character set) can hold, so nothing is
// replaced on its way into XML_ENVIADO.
namespace DocumentoRecebido
{

std::variant<QString, TRecusaDoDocumento> le(const QByteArray& aTipoDoConteudo,
                                             const QByteArray& aCorpo);

} // namespace DocumentoRecebido
