#pragma once

#include "data/Conexao.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <optional>

// A sale or cancellation as the HTTP front queues it.
struct TPedidoHttp {
    QString tipo; // "V" sale, "C" cancellation
    qint32 caixa = 0;
    QString venda;
    std::optional<qint64> serie; // cancellations only
    QString documento;
    // Empty: no idempotency key.
    QString chave;
    // SHA-256 hex of the request (kind, parameters, document), kept with the key.
    QString resumo;
};

struct TInsercaoHttp {
    enum class Resultado { Criado, Repetido, ChaveDeOutroPedido };
    Resultado resultado;
    qint32 id = 0;
};

// A coupon row as the API shows it; null columns are null variants.
struct TCupomHttp {
    qint32 id = 0;
    QVariant tipo;
    QVariant statusProcessamento;
    QVariant statusCupom;
    QVariant numeroCupom;
    QVariant chave;
    QVariant numeroSerieSat;
    QVariant codigoRetorno;
    QVariant mensagem;
    QVariant tentativas;
    QVariant xmlAutorizado;

    bool processado() const { return statusProcessamento.toString() == QStringLiteral("P"); }
};

// The front's statements on an attachment of its own (never the monitor's module): the insert
// of a coupon with its idempotency key in one transaction, and the read of a coupon. Parameters
// only; used by one thread at a time.
class TCuponsHttp final
{
public:
    TCuponsHttp();

    // Raises Fb::EFirebird / EVorantis when the database fails.
    TInsercaoHttp insere(const TPedidoHttp& aPedido);
    std::optional<TCupomHttp> le(qint32 aId, bool aComXml);
    // Which of these coupons are processed, a few statements for however many there are: what a
    // database event asks of every open wait.
    QSet<qint32> processados(const QList<qint32>& aIds);
    // A statement that needs nothing but the attachment; raises when the database is out of reach.
    void verifica();

private:
    std::optional<qint32> idDaChave(const TPedidoHttp& aPedido, bool& aMesmoPedido);

    TConexao m_conexao;
};
