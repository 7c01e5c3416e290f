/*
 * Accepts TCP connections for QHttpServer and attaches to each socket an inspector that watches
 * the raw request heads before the server parses them. The inspector only peeks and never
 * consumes. It tracks where each head ends and how many body bytes follow it. It answers and
 * closes the connection itself when a head is too long, uses Transfer-Encoding, has a bad
 * Content-Length or announces a body above the limit. For an accepted non-empty body it also
 * answers Expect: 100-continue.
 */
#include "http/PortaoHttp.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <memory>
#include <optional>

namespace
{

// Far above any head a point of sale sends.
constexpr qsizetype kLimiteDoCabecalho = 16 * 1024;

struct Recusa {
    int status;
    QByteArray razao;
    QString mensagem;
};

// Follows the byte stream of one connection, request after request, as QHttpServer will parse
// it: each readyRead reaches this object first and peeks at what QHttpServer is about to read
// (it reads all there is), so every byte is seen once and none is taken from QHttpServer.
class TInspecao final : public QObject
{
public:
    // The inspector is parented to its socket, so it is deleted together with the socket.
    TInspecao(QTcpSocket* aSocket, qint64 aLimite)
        : QObject(aSocket)
        , m_socket(aSocket)
        , m_limite(aLimite)
    {
        connect(aSocket, &QIODevice::readyRead, this, [this] { examina(); });
    }

private:
    void examina()
    {
        // Each call sees only the bytes that arrived since the previous readyRead, because
        // QHttpServer drains everything afterwards.
        const QByteArray novos = m_socket->peek(m_socket->bytesAvailable());
        qsizetype posicao = 0;
        while (posicao < novos.size()) {
            // Body bytes are skipped by count. A 10-byte body with 4 bytes arrived now leaves 6 to
            // skip on a later read.
            if (m_restanteDoCorpo > 0) {
                const qsizetype parte = static_cast<qsizetype>(
                    std::min<qint64>(m_restanteDoCorpo, novos.size() - posicao));
                m_restanteDoCorpo -= parte;
                posicao += parte;
                continue;
            }
            const qsizetype antes = m_cabecalho.size();
            // Everything from posicao on is appended, possibly including the next request's bytes.
            // The search below finds the first head end in the accumulated text.
            m_cabecalho += novos.mid(posicao);
            const qsizetype fim = m_cabecalho.indexOf("\r\n\r\n");
            if (fim < 0) {
                // An unfinished head longer than 16 KiB is refused with 431.
                if (m_cabecalho.size() > kLimiteDoCabecalho)
                    recusa(
                        {431, "Request Header Fields Too Large",
                         QStringLiteral("o cabeçalho passa de %1 bytes").arg(kLimiteDoCabecalho)});
                return;
            }
            // fim is counted from the start of m_cabecalho, which already held antes bytes from
            // earlier reads. For example, antes 10 and fim 14 mean that 14 + 4 - 10 = 8 bytes of
            // this chunk belong to the head.
            posicao += fim + 4 - antes;
            const QByteArray cabecalho = m_cabecalho.left(fim);
            m_cabecalho.clear();
            if (const auto recusada = analisa(cabecalho)) {
                recusa(*recusada);
                return;
            }
        }
    }

    std::optional<Recusa> analisa(const QByteArray& aCabecalho)
    {
        std::optional<qint64> comprimento;
        bool continua = false;
        const QList<QByteArray> linhas = aCabecalho.split('\n');
        for (qsizetype i = 1; i < linhas.size(); ++i) {
            const qsizetype doisPontos = linhas[i].indexOf(':');
            if (doisPontos < 0)
                continue;
            const QByteArray nome = linhas[i].left(doisPontos).trimmed().toLower();
            const QByteArray valor = linhas[i].mid(doisPontos + 1).trimmed();
            // Any Transfer-Encoding is refused, so every body length is known from Content-Length
            // alone.
            if (nome == "transfer-encoding")
                return Recusa{411, "Length Required",
                              QStringLiteral("envie o corpo com Content-Length, sem "
                                             "Transfer-Encoding")};
            if (nome == "expect" && valor.toLower() == "100-continue")
                continua = true;
            if (nome != "content-length")
                continue;
            bool numero = false;
            const qint64 lido = valor.toLongLong(&numero);
            // Repeated Content-Length headers must agree: 5 and 5 pass, while 5 and 6 give 400.
            if (!numero || lido < 0 || (comprimento && *comprimento != lido))
                return Recusa{400, "Bad Request", QStringLiteral("Content-Length inválido")};
            comprimento = lido;
        }
        // A missing Content-Length counts as an empty body.
        if (comprimento.value_or(0) > m_limite)
            return Recusa{413, "Payload Too Large",
                          QStringLiteral("o corpo de %1 bytes passa do limite de %2 bytes")
                              .arg(*comprimento)
                              .arg(m_limite)};
        m_restanteDoCorpo = comprimento.value_or(0);
        // The interim 100 Continue is sent only for an accepted non-empty body. A refused body
        // gets its final status instead.
        if (continua && m_restanteDoCorpo > 0)
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        return std::nullopt;
    }

    // QHttpServer's reading is cut off in the middle of this very readyRead, so it never sees the
    // request; what the client still sends is never read.
    void recusa(const Recusa& aRecusa)
    {
        disconnect(m_socket, &QIODevice::readyRead, nullptr, nullptr);
        const QByteArray corpo =
            QJsonDocument(QJsonObject{{QStringLiteral("erro"), aRecusa.mensagem}})
                .toJson(QJsonDocument::Compact);
        // The response goes straight to the socket with Connection: close, and disconnectFromHost
        // closes the connection once the written data has been sent.
        m_socket->write("HTTP/1.1 " + QByteArray::number(aRecusa.status) + ' ' + aRecusa.razao +
                        "\r\nContent-Type: application/json\r\nContent-Length: " +
                        QByteArray::number(corpo.size()) + "\r\nConnection: close\r\n\r\n" + corpo);
        m_socket->disconnectFromHost();
    }

    QTcpSocket* m_socket;
    qint64 m_limite;
    QByteArray m_cabecalho;
    qint64 m_restanteDoCorpo = 0;
};

} // namespace

TPortaoHttp::TPortaoHttp(qint64 aLimiteDoCorpo, QObject* aPai)
    : QTcpServer(aPai)
    , m_limiteDoCorpo(aLimiteDoCorpo)
{
}

void TPortaoHttp::incomingConnection(qintptr aDescritor)
{
    // The socket is held by unique_ptr until it has a parent, so it is freed when
    // setSocketDescriptor fails.
    auto socket = std::make_unique<QTcpSocket>();
    if (!socket->setSocketDescriptor(aDescritor))
        return;
    socket->setParent(this);
    // The inspector is attached before addPendingConnection, so its readyRead slot is connected
    // ahead of QHttpServer's and runs first.
    new TInspecao(socket.get(), m_limiteDoCorpo);
    addPendingConnection(socket.release());
}
