#pragma once

#include "tools/pdv/DestinoHttp.h"
#include "tools/pdv/LeitorDeResposta.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

struct TRequisicao {
    QByteArray metodo;
    // Path and query, after the destination's prefix.
    QByteArray caminho;
    QList<QPair<QByteArray, QByteArray>> cabecalhos;
    QByteArray corpo;
};

struct TResposta {
    // 0: no whole answer came (the text is in falha).
    int status = 0;
    QByteArray corpo;
    QString falha;
};

// One keep-alive HTTP/1.1 connection to the front, one request at a time, on the event loop of
// the thread that made it: nothing waits on the socket, so many connections share one thread.
// A request on a connection that is not open opens it first; a request that fails (no
// connection, the connection cut, no whole answer within its time) ends with falha and the
// connection closed, and nothing is sent again: that is the caller's to decide.
//
// Not QNetworkAccessManager: a manager holds at most six connections to a host and queues the
// other requests, so stations holding long polls would wait behind one another unless each had
// a manager, and a thread, of its own; and it sends some failed requests again by itself, where
// here each attempt is the caller's to count and to make under its Idempotency-Key.
class TConexaoHttp final : public QObject
{
public:
    using Resposta = std::function<void(const TResposta&)>;

    explicit TConexaoHttp(TDestinoHttp aDestino, QObject* aPai = nullptr);

    // aResponde is called once, from the event loop, never from within this call.
    void envia(const TRequisicao& aRequisicao, int aLimiteMs, Resposta aResponde);
    bool ocupada() const { return static_cast<bool>(m_responde); }
    const TDestinoHttp& destino() const { return m_destino; }

private:
    void escreve();
    void aoLer();
    void aoFechar();
    void falha(const QString& aMotivo);
    void termina(const TResposta& aResposta);

    TDestinoHttp m_destino;
    QTcpSocket m_socket;
    QTimer m_prazo;
    QByteArray m_pedido;
    TLeitorDeResposta m_leitor;
    Resposta m_responde;
};
