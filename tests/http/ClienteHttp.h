#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>

// A blocking HTTP/1.1 client on a plain socket, one request a connection, usable from any
// thread: what a point of sale sends, byte for byte, and what comes back.
struct RespostaHttp {
    int status = 0; // 0: no answer (the connection failed or closed first)
    QByteArray cabecalho;
    QByteArray corpo;

    QJsonObject json() const;
};

class ClienteHttp final
{
public:
    explicit ClienteHttp(quint16 aPorta)
        : m_porta(aPorta)
    {
    }

    using Cabecalhos = QList<QPair<QByteArray, QByteArray>>;

    quint16 porta() const { return m_porta; }

    RespostaHttp pede(const QByteArray& aMetodo, const QByteArray& aCaminho,
                      const Cabecalhos& aCabecalhos = {}, const QByteArray& aCorpo = {},
                      int aLimiteMs = 30000) const;
    // Sends the head and only the first bytes of a body it announces, then reads the answer.
    RespostaHttp pedeSemTodoOCorpo(const QByteArray& aCaminho, const Cabecalhos& aCabecalhos,
                                   qint64 aAnunciado, const QByteArray& aInicio) const;

private:
    RespostaHttp envia(const QByteArray& aBytes, int aLimiteMs) const;

    quint16 m_porta;
};

// Headers of a sale posted with a token.
ClienteHttp::Cabecalhos comToken(const QByteArray& aToken,
                                 const QByteArray& aTipo = QByteArrayLiteral("application/xml"));
