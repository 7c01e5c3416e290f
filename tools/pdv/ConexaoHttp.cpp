/*
 * Drives one socket through one request at a time. envia composes the bytes and connects if
 * needed, the connected signal writes them, readyRead feeds the response reader, and disconnected
 * settles a body that runs until the close. Every end, success or failure, goes through termina.
 * termina stops the deadline, drops unsent bytes and clears the pending callback before queuing it
 * on the event loop, so ocupada is already false when the caller hears back.
 */
#include "tools/pdv/ConexaoHttp.h"

namespace
{

// Builds the raw request head: the request line with the destination's prefix before the path,
// then Host, then the given headers as they are.
QByteArray bytesDe(const TDestinoHttp& aDestino, const TRequisicao& aRequisicao)
{
    QByteArray bytes = aRequisicao.metodo + ' ' + aDestino.prefixo + aRequisicao.caminho +
                       " HTTP/1.1\r\nHost: " + aDestino.host() + "\r\n";
    for (const auto& [nome, valor] : aRequisicao.cabecalhos)
        bytes += nome + ": " + valor + "\r\n";
    // A POST always states its length, 0 for an empty body; other methods state it only when they
    // carry a body.
    if (!aRequisicao.corpo.isEmpty() || aRequisicao.metodo == "POST")
        bytes += "Content-Length: " + QByteArray::number(aRequisicao.corpo.size()) + "\r\n";
    return bytes + "\r\n" + aRequisicao.corpo;
}

} // namespace

TConexaoHttp::TConexaoHttp(TDestinoHttp aDestino, QObject* aPai)
    : QObject(aPai)
    , m_destino(std::move(aDestino))
{
    // One single-shot deadline covers the whole exchange, from connecting to the last byte; a 5000
    // ms limit is reported as 5 s.
    m_prazo.setSingleShot(true);
    connect(&m_prazo, &QTimer::timeout, this, [this] {
        falha(QStringLiteral("sem resposta em %1 s").arg(m_prazo.interval() / 1000.0));
    });
    connect(&m_socket, &QAbstractSocket::connected, this, [this] {
        // Turns off Nagle's algorithm so the short request is sent at once instead of being held
        // back.
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        escreve();
    });
    connect(&m_socket, &QIODevice::readyRead, this, [this] { aoLer(); });
    connect(&m_socket, &QAbstractSocket::disconnected, this, [this] { aoFechar(); });
    connect(&m_socket, &QAbstractSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError aErro) {
                // A close by the server is told by disconnected, which may end a body read up
                // to the end.
                if (aErro != QAbstractSocket::RemoteHostClosedError)
                    falha(m_socket.errorString());
            });
}

void TConexaoHttp::envia(const TRequisicao& aRequisicao, int aLimiteMs, Resposta aResponde)
{
    // Only one request may be in flight; a second envia before the answer trips this assertion in
    // debug builds.
    Q_ASSERT(!m_responde);
    m_responde = std::move(aResponde);
    m_pedido = bytesDe(m_destino, aRequisicao);
    // Each response starts with a fresh reader, so no state from the previous answer carries over.
    m_leitor = {};
    m_prazo.start(aLimiteMs);
    if (m_socket.state() == QAbstractSocket::ConnectedState) {
        escreve();
        return;
    }
    // Any socket that is not fully connected is dropped before connecting anew; the request is
    // written when the connected signal arrives.
    m_socket.abort();
    m_socket.connectToHost(m_destino.maquina, m_destino.porta);
}

void TConexaoHttp::escreve()
{
    // exchange empties m_pedido as it writes, so a later connected signal cannot send the same
    // bytes twice.
    if (m_responde && !m_pedido.isEmpty())
        m_socket.write(std::exchange(m_pedido, {}));
}

void TConexaoHttp::aoLer()
{
    const QByteArray bytes = m_socket.readAll();
    // Bytes that arrive while no request is waiting are still read out, then discarded.
    if (!m_responde)
        return;
    switch (m_leitor.acrescenta(bytes)) {
    case TLeitorDeResposta::Estado::Incompleta:
        return;
    case TLeitorDeResposta::Estado::Invalida:
        falha(m_leitor.erro());
        return;
    case TLeitorDeResposta::Estado::Completa:
        // The server asked to close after this answer, so the next envia finds the socket
        // unconnected and reconnects.
        if (m_leitor.fechaDepois())
            m_socket.disconnectFromHost();
        termina({m_leitor.status(), m_leitor.corpo(), {}});
        return;
    }
}

void TConexaoHttp::aoFechar()
{
    if (!m_responde)
        return;
    // A body with neither a length nor chunks ends at the close; anything else cut off by the
    // close is a failure.
    if (m_leitor.fimDaConexao() == TLeitorDeResposta::Estado::Completa)
        termina({m_leitor.status(), m_leitor.corpo(), {}});
    else
        falha(m_leitor.erro());
}

void TConexaoHttp::falha(const QString& aMotivo)
{
    if (!m_responde)
        return;
    // A failure always closes the socket, so a later request starts on a new connection; status 0
    // marks the failure.
    m_socket.abort();
    termina({0, {}, aMotivo});
}

void TConexaoHttp::termina(const TResposta& aResposta)
{
    m_prazo.stop();
    m_pedido.clear();
    // Handed over through the event loop: the caller may send the next request from it.
    QMetaObject::invokeMethod(
        this, [responde = std::exchange(m_responde, {}), aResposta] { responde(aResposta); },
        Qt::QueuedConnection);
}
