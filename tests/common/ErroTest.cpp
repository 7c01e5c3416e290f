/*
 * Checks the two helpers of common/Erro. relancaComContexto prefixes the message of a caught
 * exception with context and a CRLF, then throws it again as EVorantis. mensagemDe reads the text
 * of an exception that is not EVorantis.
 */
#include "common/Erro.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace
{

TEST(Erro, ContextWrapsTheCaughtMessageBehindALineBreak)
{
    try {
        try {
            // It is caught through std::exception, so the helper works from the base-class
            // reference alone.
            throw EVorantis(QStringLiteral("conexão recusada"));
        } catch (const std::exception& e) {
            relancaComContexto(QStringLiteral("[ERRO AO CONSULTAR FILA]: "), e);
        }
    } catch (const EVorantis& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("[ERRO AO CONSULTAR FILA]: \r\nconexão recusada"));
        // what() gives the same message encoded as UTF-8 bytes.
        EXPECT_STREQ(e.what(), "[ERRO AO CONSULTAR FILA]: \r\nconex\xC3\xA3o recusada");
        // Returning here leaves the FAIL below reachable only when nothing was thrown.
        return;
    }
    FAIL() << "nothing was raised";
}

TEST(Erro, ForeignExceptionsKeepTheirText)
{
    // A plain standard exception: mensagemDe takes its what() text as the message.
    const std::runtime_error estrangeira("disk full");
    EXPECT_EQ(mensagemDe(estrangeira), QStringLiteral("disk full"));
}

} // namespace
