#pragma once

#include <QTcpServer>

// The listening socket of the HTTP front. QHttpServer reads a whole request into memory before
// anyone sees it, reserving what Content-Length announces, so every connection passes here
// first: the head of each request is looked at as it arrives, and one whose body would pass the
// limit, or whose length is not announced, is answered and the connection closed before its
// body is read. The other requests go on to QHttpServer untouched.
class TPortaoHttp final : public QTcpServer
{
public:
    explicit TPortaoHttp(qint64 aLimiteDoCorpo, QObject* aPai = nullptr);

protected:
    void incomingConnection(qintptr aDescritor) override;

private:
    qint64 m_limiteDoCorpo;
};
