/*
 * Runs a loopback TCP proxy on its own thread between a client and a service port, relaying every
 * byte both ways and cutting chosen requests. The constructor builds the listening server on that
 * thread and blocks until it listens. Each accepted client gets a TLigacao, which opens its own
 * socket to the service and feeds the client's bytes to a LeitorDePedidos that splits them into
 * whole requests. The server numbers those requests across all connections, asks the predicate
 * whether to cut, and stores each one under the proxy's mutex. A chosen client is aborted either
 * as soon as its request is complete or when the service's first answer bytes arrive, depending on
 * the Corte.
 */
#include "ProxyQueCorta.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <stdexcept>

namespace
{

// The request heads and bodies one connection's client sends, read as they come.
class LeitorDePedidos
{
public:
    // The requests made whole by these bytes.
    QList<ProxyQueCorta::Pedido> acrescenta(const QByteArray& aBytes)
    {
        // Bytes pile up across calls, so a head or body split over several reads is only parsed
        // once it is complete.
        m_pendente += aBytes;
        QList<ProxyQueCorta::Pedido> inteiros;
        for (;;) {
            // A negative m_falta means no head is pending; otherwise it is the body length still
            // owed to m_atual. For example, a head with Content-Length: 5 followed by "ab" returns
            // nothing, and a later "cde" completes the body.
            if (m_falta < 0) {
                const qsizetype fim = m_pendente.indexOf("\r\n\r\n");
                if (fim < 0)
                    return inteiros;
                // cabecaDe also sets m_falta, to 0 when there is no Content-Length header, so a
                // request without a body completes in this same pass.
                m_atual = cabecaDe(m_pendente.left(fim));
                // The +4 drops the blank-line separator itself.
                m_pendente.remove(0, fim + 4);
            }
            if (m_pendente.size() < m_falta)
                return inteiros;
            m_atual.corpo = m_pendente.left(m_falta);
            m_pendente.remove(0, m_falta);
            // Back to -1 so the loop looks for the next head, which lets several pipelined
            // requests arrive in one read.
            m_falta = -1;
            inteiros.append(m_atual);
        }
    }

private:
    ProxyQueCorta::Pedido cabecaDe(const QByteArray& aCabeca)
    {
        // Splitting on '\n' leaves a '\r' on each line; the trimmed() calls below remove it.
        const QList<QByteArray> linhas = aCabeca.split('\n');
        // A request line such as "POST /v1/vendas HTTP/1.1" gives the method and the path; value()
        // yields an empty array for a missing field.
        const QList<QByteArray> primeira = linhas.first().trimmed().split(' ');
        ProxyQueCorta::Pedido pedido;
        pedido.metodo = primeira.value(0);
        pedido.caminho = primeira.value(1);
        m_falta = 0;
        for (const QByteArray& linha : linhas) {
            const qsizetype doisPontos = linha.indexOf(':');
            // Header names are lowercased, so they match whatever their case on the wire.
            const QByteArray nome = linha.left(doisPontos).trimmed().toLower();
            const QByteArray valor = linha.mid(doisPontos + 1).trimmed();
            // toLongLong gives 0 for a value it cannot parse, so such a request is taken as having
            // no body.
            if (nome == "content-length")
                m_falta = valor.toLongLong();
            else if (nome == "idempotency-key")
                pedido.chave = valor;
        }
        return pedido;
    }

    QByteArray m_pendente;
    qint64 m_falta = -1;
    ProxyQueCorta::Pedido m_atual;
};

} // namespace

// One client connection and its own connection to the front.
class TLigacao final : public QObject
{
public:
    // Takes over the client socket and starts connecting to the service on loopback; aRegistra
    // records each whole request and says whether to cut it.
    TLigacao(QObject* aPai, QTcpSocket* aCliente, quint16 aPorta, ProxyQueCorta::Corte aCorte,
             std::function<bool(ProxyQueCorta::Pedido&)> aRegistra)
        : QObject(aPai)
        , m_cliente(aCliente)
        , m_corte(aCorte)
        , m_registra(std::move(aRegistra))
    {
        // Makes the client socket a child of this connection, which is itself a child of the
        // server.
        m_cliente->setParent(this);
        connect(m_cliente, &QIODevice::readyRead, this, [this] { doCliente(); });
        connect(m_cliente, &QAbstractSocket::disconnected, this, [this] {
            // After a cut, the service connection is kept open, so the front can still receive and
            // answer the request.
            if (!m_cortada)
                m_servico.disconnectFromHost();
        });
        connect(&m_servico, &QIODevice::readyRead, this, [this] { doServico(); });
        // Bytes the client sent before the service connection came up are flushed here;
        // std::exchange also empties the buffer.
        connect(&m_servico, &QAbstractSocket::connected, this,
                [this] { m_servico.write(std::exchange(m_antesDeLigar, {})); });
        connect(&m_servico, &QAbstractSocket::disconnected, this, [this] {
            // m_cliente is a QPointer, so it reads null once the client socket has been deleted.
            if (m_cliente)
                m_cliente->disconnectFromHost();
        });
        m_servico.connectToHost(QStringLiteral("127.0.0.1"), aPorta);
    }

private:
    void paraOServico(const QByteArray& aBytes)
    {
        if (m_servico.state() == QAbstractSocket::ConnectedState)
            m_servico.write(aBytes);
        else
            m_antesDeLigar += aBytes;
    }

    void doCliente()
    {
        const QByteArray bytes = m_cliente->readAll();
        // Bytes are forwarded before they are parsed, so the service receives the whole request
        // even when it is then cut.
        paraOServico(bytes);
        for (ProxyQueCorta::Pedido& pedido : m_leitor.acrescenta(bytes)) {
            // Holds the verdict on the latest whole request of this connection; doServico reads it
            // for the NaResposta mode.
            m_cortaEste = m_registra(pedido);
            if (m_cortaEste && m_corte == ProxyQueCorta::Corte::DepoisDoPedido)
                corta();
        }
    }

    void doServico()
    {
        const QByteArray bytes = m_servico.readAll();
        // After a cut, service bytes are still read so they are drained, and then dropped.
        if (m_cortada)
            return;
        // NaResposta: the first answer bytes trigger the cut, so the client gets none of them, and
        // the service side is dropped as well.
        if (m_cortaEste) {
            corta();
            m_servico.abort();
            return;
        }
        m_cliente->write(bytes);
    }

    // The client sees its connection reset, with nothing of the answer.
    void corta()
    {
        // The flag is set before the abort, so the client's disconnected handler sees it and
        // leaves the service connection up.
        m_cortada = true;
        m_cliente->abort();
    }

    QPointer<QTcpSocket> m_cliente;
    QTcpSocket m_servico;
    ProxyQueCorta::Corte m_corte;
    std::function<bool(ProxyQueCorta::Pedido&)> m_registra;
    LeitorDePedidos m_leitor;
    QByteArray m_antesDeLigar;
    bool m_cortaEste = false;
    bool m_cortada = false;
};

// A listening server that turns each accepted socket into a TLigacao child and numbers requests
// over all of them.
class TServidorDoProxy final : public QTcpServer
{
public:
    TServidorDoProxy(ProxyQueCorta& aProxy, quint16 aPorta, ProxyQueCorta::Corte aCorte,
                     std::function<bool(int)> aCorta)
    {
        connect(this, &QTcpServer::newConnection, this, [=, this, &aProxy] {
            // Takes every pending connection, since a single newConnection signal may cover
            // several.
            while (QTcpSocket* cliente = nextPendingConnection())
                new TLigacao(this, cliente, aPorta, aCorte, [this, &aProxy, aCorta](auto& aPedido) {
                    // Requests are numbered 1, 2, ... in the order they complete, over all
                    // connections; only the proxy thread touches m_numero.
                    aPedido.cortado = aCorta(++m_numero);
                    // Recorded together with its verdict before that verdict goes back to the
                    // connection.
                    aProxy.registra(aPedido);
                    return aPedido.cortado;
                });
        });
    }

private:
    int m_numero = 0;
};

ProxyQueCorta::ProxyQueCorta(quint16 aPortaDoServico, Corte aCorte, std::function<bool(int)> aCorta)
{
    // With the anchor on the proxy thread, the invoked lambda runs there, and the server and its
    // sockets belong to that thread.
    m_ancora.moveToThread(&m_thread);
    m_thread.start();
    // The blocking call waits for the lambda to finish, so the by-reference captures stay valid
    // and m_porta is set on return.
    QMetaObject::invokeMethod(
        &m_ancora,
        [&] {
            m_servidor = std::make_unique<TServidorDoProxy>(*this, aPortaDoServico, aCorte, aCorta);
            m_servidor->listen(QHostAddress::LocalHost);
            m_porta = m_servidor->serverPort();
        },
        Qt::BlockingQueuedConnection);
    // When listen fails, serverPort() stays 0.
    if (m_porta == 0)
        throw std::runtime_error("the proxy could not listen");
}

ProxyQueCorta::~ProxyQueCorta()
{
    // The connections are the server's children: they go with it, on its thread.
    QMetaObject::invokeMethod(
        &m_ancora, [this] { m_servidor.reset(); }, Qt::BlockingQueuedConnection);
    // The thread is stopped only after the server and its connections are gone.
    m_thread.quit();
    m_thread.wait();
}

QList<ProxyQueCorta::Pedido> ProxyQueCorta::pedidos() const
{
    // A copy is taken under the lock, because registra appends from the proxy thread.
    std::lock_guard travado(m_trava);
    return m_pedidos;
}

void ProxyQueCorta::registra(const Pedido& aPedido)
{
    std::lock_guard travado(m_trava);
    m_pedidos.append(aPedido);
}
