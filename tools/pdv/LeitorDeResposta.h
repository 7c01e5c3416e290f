#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Reads one HTTP/1.1 response from a connection's bytes as they arrive, in pieces of any size:
// the status line, the headers and a body framed by Content-Length, by chunks, or by the end of
// the connection. Interim answers (1xx) are skipped.
class TLeitorDeResposta final
{
public:
    enum class Estado { Incompleta, Completa, Invalida };

    Estado acrescenta(const QByteArray& aBytes);
    // The connection ended: a body read up to the end is then whole, any other is cut.
    Estado fimDaConexao();

    int status() const { return m_status; }
    const QByteArray& corpo() const { return m_corpo; }
    // The first header of that name (any case); null when there is none.
    QByteArray cabecalho(const QByteArray& aNome) const;
    // Whether the server closes the connection after this response.
    bool fechaDepois() const { return m_fechaDepois; }
    // Why the response is invalid or cut.
    const QString& erro() const { return m_erro; }

private:
    enum class Parte { Cabeca, Corpo, TamanhoDoPedaco, Pedaco, FimDoPedaco, Rodape, AteOFim, Fim };

    Estado le();
    bool leCabeca();
    bool leTamanhoDoPedaco();
    Estado invalida(const QString& aErro);

    Parte m_parte = Parte::Cabeca;
    QByteArray m_pendente;
    int m_status = 0;
    QList<QPair<QByteArray, QByteArray>> m_cabecalhos;
    QByteArray m_corpo;
    qint64 m_falta = 0;
    bool m_fechaDepois = false;
    QString m_erro;
};
