/*
 * Parses one HTTP/1.1 response step by step as bytes arrive, as a state machine over m_parte. The
 * parts are the head, then one of three bodies: one sized by Content-Length; a chunked one with
 * its sizes, chunk ends and trailer; or one that runs until the connection closes. acrescenta
 * appends to a pending buffer and lets le advance as far as the bytes allow, and fimDaConexao
 * settles the state when the socket closes. Once complete or invalid the reader stays so, and any
 * further bytes are ignored.
 */
#include "tools/pdv/LeitorDeResposta.h"

namespace
{

// Far above anything the front writes in a head.
constexpr qsizetype kMaiorCabeca = 64 * 1024;

} // namespace

// Header names are stored lower-cased, so the lookup ignores case. The first match wins, and an
// absent header gives a null array, which the Content-Length test relies on.
QByteArray TLeitorDeResposta::cabecalho(const QByteArray& aNome) const
{
    const QByteArray nome = aNome.toLower();
    for (const auto& [chave, valor] : m_cabecalhos)
        if (chave == nome)
            return valor;
    return {};
}

TLeitorDeResposta::Estado TLeitorDeResposta::acrescenta(const QByteArray& aBytes)
{
    if (m_parte == Parte::Fim)
        return Estado::Completa;
    if (!m_erro.isEmpty())
        return Estado::Invalida;
    m_pendente += aBytes;
    return le();
}

TLeitorDeResposta::Estado TLeitorDeResposta::fimDaConexao()
{
    if (m_parte == Parte::Fim)
        return Estado::Completa;
    // Only a body with neither a length nor chunks is completed by the close.
    if (m_parte == Parte::AteOFim) {
        m_parte = Parte::Fim;
        return Estado::Completa;
    }
    if (m_erro.isEmpty())
        m_erro = m_status == 0 ? QStringLiteral("a conexão fechou sem resposta")
                               : QStringLiteral("a conexão fechou no meio da resposta");
    return Estado::Invalida;
}

TLeitorDeResposta::Estado TLeitorDeResposta::invalida(const QString& aErro)
{
    m_erro = aErro;
    return Estado::Invalida;
}

TLeitorDeResposta::Estado TLeitorDeResposta::le()
{
    // Each step either consumes bytes and moves to the next part, or returns when it needs more,
    // so one call can cross several parts.
    for (;;) {
        switch (m_parte) {
        case Parte::Cabeca:
            if (!leCabeca())
                return m_erro.isEmpty() ? Estado::Incompleta : Estado::Invalida;
            break;
        case Parte::Corpo:
        case Parte::Pedaco: {
            // Copies no more than the part still owed, so the bytes of a following chunk size stay
            // pending.
            const qint64 parte = std::min<qint64>(m_falta, m_pendente.size());
            m_corpo += m_pendente.left(parte);
            m_pendente.remove(0, parte);
            m_falta -= parte;
            if (m_falta > 0)
                return Estado::Incompleta;
            // A sized body ends the response, while a chunk must still be followed by its CRLF.
            m_parte = m_parte == Parte::Corpo ? Parte::Fim : Parte::FimDoPedaco;
            break;
        }
        case Parte::TamanhoDoPedaco:
            if (!leTamanhoDoPedaco())
                return m_erro.isEmpty() ? Estado::Incompleta : Estado::Invalida;
            break;
        case Parte::FimDoPedaco:
            if (m_pendente.size() < 2)
                return Estado::Incompleta;
            if (!m_pendente.startsWith("\r\n"))
                return invalida(QStringLiteral("pedaço do corpo sem CRLF no fim"));
            m_pendente.remove(0, 2);
            m_parte = Parte::TamanhoDoPedaco;
            break;
        case Parte::Rodape: {
            const qsizetype fim = m_pendente.indexOf("\r\n");
            if (fim < 0)
                return Estado::Incompleta;
            m_pendente.remove(0, fim + 2);
            // Trailer lines are skipped; the empty line that closes the trailer ends the response.
            if (fim == 0)
                m_parte = Parte::Fim;
            break;
        }
        case Parte::AteOFim:
            m_corpo += m_pendente;
            m_pendente.clear();
            return Estado::Incompleta;
        case Parte::Fim:
            return Estado::Completa;
        }
    }
}

bool TLeitorDeResposta::leCabeca()
{
    const qsizetype fim = m_pendente.indexOf("\r\n\r\n");
    if (fim < 0) {
        // The size limit is checked only while the blank line is still missing, so an endless head
        // fails instead of growing without bound.
        if (m_pendente.size() > kMaiorCabeca)
            m_erro = QStringLiteral("cabeçalho da resposta com mais de %1 bytes").arg(kMaiorCabeca);
        return false;
    }
    // Lines split on LF keep their CR; the trimming below and the fixed-offset status read both
    // tolerate it.
    const QList<QByteArray> linhas = m_pendente.left(fim).split('\n');
    m_pendente.remove(0, fim + 4);
    const QByteArray& primeira = linhas.first();
    bool numero = false;
    // The status sits at bytes 9 to 11: in "HTTP/1.1 200 OK" it reads 200. An interim answer
    // returns with the part still at the head, so le parses the next head.
    const int status = primeira.mid(9, 3).toInt(&numero);
    if (!primeira.startsWith("HTTP/1.") || !numero || status < 100 || status > 599) {
        m_erro = QStringLiteral("resposta que não é HTTP: \"%1\"")
                     .arg(QString::fromLatin1(primeira.left(60)).trimmed());
        return false;
    }
    m_status = status;
    m_cabecalhos.clear();
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        const qsizetype doisPontos = linhas[i].indexOf(':');
        if (doisPontos > 0)
            m_cabecalhos.append({linhas[i].left(doisPontos).trimmed().toLower(),
                                 linhas[i].mid(doisPontos + 1).trimmed()});
    }
    // An interim answer: the real one follows on the same connection.
    if (status < 200)
        return true;
    const QByteArray conexao = cabecalho("connection").toLower();
    // HTTP/1.0 closes unless keep-alive is named; HTTP/1.1 keeps the connection unless close is
    // named.
    m_fechaDepois = primeira.startsWith("HTTP/1.0") ? !conexao.contains("keep-alive")
                                                    : conexao.contains("close");
    const QByteArray comprimento = cabecalho("content-length");
    // 204 and 304 have no body whatever their headers say. Chunked encoding takes precedence over
    // Content-Length.
    if (status == 204 || status == 304) {
        m_parte = Parte::Fim;
    } else if (cabecalho("transfer-encoding").toLower().contains("chunked")) {
        m_parte = Parte::TamanhoDoPedaco;
    } else if (!comprimento.isNull()) {
        m_falta = comprimento.toLongLong(&numero);
        if (!numero || m_falta < 0) {
            m_erro = QStringLiteral("Content-Length inválido na resposta");
            return false;
        }
        m_parte = Parte::Corpo;
    } else {
        // With neither a length nor chunks the body runs until the close, so the connection cannot
        // be reused.
        m_fechaDepois = true;
        m_parte = Parte::AteOFim;
    }
    return true;
}

bool TLeitorDeResposta::leTamanhoDoPedaco()
{
    const qsizetype fim = m_pendente.indexOf("\r\n");
    if (fim < 0)
        return false;
    bool numero = false;
    // Chunk extensions after ";" carry nothing this client needs.
    m_falta = m_pendente.left(fim).split(';').first().trimmed().toLongLong(&numero, 16);
    m_pendente.remove(0, fim + 2);
    if (!numero || m_falta < 0) {
        m_erro = QStringLiteral("tamanho de pedaço inválido na resposta");
        return false;
    }
    // A zero size ends the data and leads into the trailer.
    m_parte = m_falta == 0 ? Parte::Rodape : Parte::Pedaco;
    return true;
}
