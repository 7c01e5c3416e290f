#include "ClienteHttp.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QTcpSocket>

QJsonObject RespostaHttp::json() const
{
    return QJsonDocument::fromJson(corpo).object();
}

ClienteHttp::Cabecalhos comToken(const QByteArray& aToken, const QByteArray& aTipo)
{
    return {{"Authorization", "Bearer " + aToken}, {"Content-Type", aTipo}};
}

namespace
{

QByteArray cabecalhoDoPedido(const QByteArray& aMetodo, const QByteArray& aCaminho,
                             const ClienteHttp::Cabecalhos& aCabecalhos, qint64 aComprimento)
{
    QByteArray pedido = aMetodo + ' ' + aCaminho + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const auto& [nome, valor] : aCabecalhos)
        pedido += nome + ": " + valor + "\r\n";
    // A POST always announces its length, even 0. pedeSemTodoOCorpo uses this to announce more
    // bytes than it sends.
    if (aComprimento > 0 || aMetodo == "POST")
        pedido += "Content-Length: " + QByteArray::number(aComprimento) + "\r\n";
    return pedido + "Connection: close\r\n\r\n";
}

// The answer is complete once its announced body is there.
bool completa(const QByteArray& aRecebido, RespostaHttp& aResposta)
{
    const qsizetype fim = aRecebido.indexOf("\r\n\r\n");
    if (fim < 0)
        return false;
    aResposta.cabecalho = aRecebido.left(fim);
    // The status is the three bytes after "HTTP/1.1 ", as in "HTTP/1.1 201 Created".
    aResposta.status = aRecebido.mid(9, 3).toInt();
    qint64 comprimento = -1;
    for (const QByteArray& linha : aResposta.cabecalho.split('\n'))
        if (linha.toLower().startsWith("content-length:"))
            comprimento = linha.mid(15).trimmed().toLongLong();
    aResposta.corpo = aRecebido.mid(fim + 4);
    // A response without Content-Length is never complete, so envia returns a default RespostaHttp
    // for it.
    return comprimento >= 0 && aResposta.corpo.size() >= comprimento;
}

} // namespace

RespostaHttp ClienteHttp::envia(const QByteArray& aBytes, int aLimiteMs) const
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), m_porta);
    RespostaHttp resposta;
    if (!socket.waitForConnected(5000))
        return resposta;
    socket.write(aBytes);
    const QDeadlineTimer prazo(aLimiteMs);
    QByteArray recebido;
    while (!prazo.hasExpired()) {
        // Each wait lasts at most 50 ms. The loop stops early only when nothing is pending,
        // nothing arrived and the server has closed the connection.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(50) &&
            socket.state() != QAbstractSocket::ConnectedState)
            break;
        recebido += socket.readAll();
        if (completa(recebido, resposta))
            return resposta;
    }
    recebido += socket.readAll();
    // A fresh object, so fields filled by an earlier incomplete attempt are not returned.
    RespostaHttp parcial;
    if (completa(recebido, parcial))
        return parcial;
    return {};
}

RespostaHttp ClienteHttp::pede(const QByteArray& aMetodo, const QByteArray& aCaminho,
                               const Cabecalhos& aCabecalhos, const QByteArray& aCorpo,
                               int aLimiteMs) const
{
    return envia(cabecalhoDoPedido(aMetodo, aCaminho, aCabecalhos, aCorpo.size()) + aCorpo,
                 aLimiteMs);
}

RespostaHttp ClienteHttp::pedeSemTodoOCorpo(const QByteArray& aCaminho,
                                            const Cabecalhos& aCabecalhos, qint64 aAnunciado,
                                            const QByteArray& aInicio) const
{
    return envia(cabecalhoDoPedido("POST", aCaminho, aCabecalhos, aAnunciado) + aInicio, 10000);
}
