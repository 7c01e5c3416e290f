/*
 * Checks that TLeitorDeResposta, fed an HTTP response in pieces, reaches the same end state,
 * status, body and close flag for each framing. The framings are Content-Length, chunked, an
 * interim 100 answer, a body that runs to connection close, and broken inputs. Each case is
 * replayed with pieces of 1 byte, 3 bytes and the whole buffer at once. The 1-byte run splits
 * every CRLF and header name across calls.
 */
#include "tools/pdv/LeitorDeResposta.h"

#include <gtest/gtest.h>

namespace
{

using Estado = TLeitorDeResposta::Estado;

// One scenario: the raw bytes, whether the connection ends after them, and the state, status, body
// and close flag the reader must report.
struct Framing {
    const char* caso;
    QByteArray bytes;
    bool fechaAConexao; // the server closes the connection right after the bytes
    Estado esperado;
    // 0 where the status line was never read, as in the cut-head and non-HTTP cases.
    int status;
    QByteArray corpo;
    bool fechaDepois;
};

// Feeds the bytes in pieces of aPedaco bytes, as a socket may hand them over.
Estado le(TLeitorDeResposta& aLeitor, const Framing& aCaso, qsizetype aPedaco)
{
    // Starting at Incompleta lets the loop run. The loop stops at the first other state, so bytes
    // after a finished answer are not fed. mid() gives a shorter last piece, such as the 13-byte
    // body in pieces of 3.
    Estado estado = Estado::Incompleta;
    for (qsizetype i = 0; i < aCaso.bytes.size() && estado == Estado::Incompleta; i += aPedaco)
        estado = aLeitor.acrescenta(aCaso.bytes.mid(i, aPedaco));
    // Only a reader still waiting is told of the close. This finishes a body read to the end of
    // the connection, and turns a cut head or cut body into Invalida.
    if (estado == Estado::Incompleta && aCaso.fechaAConexao)
        estado = aLeitor.fimDaConexao();
    return estado;
}

TEST(LeitorDeResposta, EachFramingGivesTheSameResponseHoweverTheBytesArrive)
{
    const QList<Framing> casos{
        {"Content-Length, kept alive",
         "HTTP/1.1 201 Created\r\nContent-Type: application/json\r\nContent-Length: 13\r\n\r\n"
         "{\"id\":42,\"a\"}",
         false, Estado::Completa, 201, "{\"id\":42,\"a\"}", false},
        {"a body of 0 bytes", "HTTP/1.1 404 Not Found\r\ncontent-length: 0\r\n\r\n", false,
         Estado::Completa, 404, "", false},
        {"the server closes after it",
         "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok", false,
         Estado::Completa, 200, "ok", true},
        {"HTTP/1.0 without keep-alive", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok", false,
         Estado::Completa, 200, "ok", true},
        {"chunks with an extension and a trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
         "4;x=1\r\n{\"id\r\nA\r\n\":7,\"b\":1}\r\n0\r\nX-Fim: 1\r\n\r\n",
         false, Estado::Completa, 200, "{\"id\":7,\"b\":1}", false},
        {"an interim answer first",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx", false,
         Estado::Completa, 200, "x", false},
        {"a body up to the end of the connection", "HTTP/1.1 200 OK\r\n\r\nat\xc3\xa9 o fim", true,
         Estado::Completa, 200, "at\xc3\xa9 o fim", true},
        {"cut in the middle of the body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true,
         Estado::Invalida, 200, "abc", false},
        {"cut in the middle of the head", "HTTP/1.1 200 OK\r\nContent-Le", true, Estado::Invalida,
         0, "", false},
        {"not HTTP", "SSH-2.0-OpenSSH_9.2\r\n\r\n", false, Estado::Invalida, 0, "", false},
        {"a length that is not a number",
         "HTTP/1.1 200 OK\r\nContent-Length: dez\r\n\r\n0123456789", false, Estado::Invalida, 200,
         "", false},
    };
    for (const Framing& caso : casos) {
        // Passing the whole size as the piece length means a single acrescenta call.
        for (const qsizetype pedaco : {qsizetype(1), qsizetype(3), caso.bytes.size()}) {
            SCOPED_TRACE(std::string(caso.caso) + ", pieces of " + std::to_string(pedaco));
            TLeitorDeResposta leitor;
            const Estado estado = le(leitor, caso, pedaco);
            EXPECT_EQ(estado, caso.esperado) << leitor.erro().toStdString();
            EXPECT_EQ(leitor.status(), caso.status);
            EXPECT_EQ(leitor.corpo(), caso.corpo);
            // fechaDepois matters only for a finished answer. Any other end state must come with
            // an error text.
            if (estado == Estado::Completa)
                EXPECT_EQ(leitor.fechaDepois(), caso.fechaDepois);
            else
                EXPECT_FALSE(leitor.erro().isEmpty());
        }
    }
}

} // namespace
