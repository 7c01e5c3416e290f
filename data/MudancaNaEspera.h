#pragma once

#include <QString>

class TConsulta;

// The largest document a SAT device takes (its "arquivo de venda" limit, 1,500 KB). A longer
// document is refused before it is read: its length is read on the server first.
inline constexpr qint64 kTamanhoMaximoDoDocumento = 1500 * 1024;

// Crashes of a device's library on one coupon after which the device is not called for that
// coupon again until the operator verifies the device.
inline constexpr qint32 kFalhasQueBloqueiam = 2;

// A waiting coupon row as it is read under its lock.
struct TCupomEmEspera {
    qint32 tentativas = 0;
    QString tipo;        // "V" or "C"
    QString chave;       // CHAVE as the row holds it, trimmed
    QString statusCupom; // STATUS_CUPOM as the row holds it
    qint32 retorno = 0;  // CODIGO_RETORNO as the row holds it
    qint64 tamanho = 0;  // length of XML_ENVIADO in bytes
};

// What a change of a waiting row writes: its attempts raised, and, when statusCupom is given
// ("F" or "E"), the row ended "P" with that outcome and the message. The result columns (key,
// documents, numbers) are never touched.
struct TMudancaNaEspera {
    qint32 maisTentativas = 0;
    QString statusCupom;
    QString mensagem;

    bool vazia() const { return maisTentativas == 0 && statusCupom.isEmpty(); }
};

// Whether a waiting row must end without being sent, and how: a row that ended "F", or that holds
// a key with the device's authorising return code (a finished row put back to "A"; a key alone
// may be the sale's key that a point of sale wrote into a cancellation) ends "P" / "F" with its
// earlier results intact and a message that names the key; a document longer than a device takes
// ends "P" / "E" unread. An empty change otherwise. Used before a device is looked for and again in
// the claim transaction, on the locked row.
TMudancaNaEspera encerramentoSemEnvio(const TCupomEmEspera& aCupom);

// The columns of TB_CUPOM that a TCupomEmEspera is read from, in this order at the head of a
// select list (the document's length comes from the server, never the document itself).
inline const QString kColunasEmEspera = QStringLiteral(
    "COALESCE(TENTATIVAS, 0), STATUS_PROCESSAMENTO, TIPO_CUPOM, TRIM(COALESCE(CHAVE, '')), "
    "STATUS_CUPOM, COALESCE(OCTET_LENGTH(XML_ENVIADO), 0), COALESCE(CODIGO_RETORNO, 0)");
TCupomEmEspera cupomEmEspera(const TConsulta& aLinha);
