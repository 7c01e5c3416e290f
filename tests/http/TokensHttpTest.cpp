/*
 * Tests the token file and the command that creates tokens. The service rereads the file on each
 * request and admits nobody when the file is missing or has a malformed line. The command appends
 * only a hash and its role, rejects unknown roles, and creates new files readable by their owner
 * only.
 */
#include "ServicoHttp.h"

#include <QFile>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace
{

class TokensHttp : public ServicoHttp
{
protected:
    int statusCom(const QByteArray& aToken)
    {
        // Coupon 424242 is not in the test database, so an accepted pdv token gets 404 and an
        // unknown token gets 401.
        return cliente->pede("GET", "/v1/cupons/424242", comToken(aToken)).status;
    }
};

TEST_F(TokensHttp, AChangedFileTakesEffectAtTheNextRequestWithoutARestart)
{
    inicia();
    const QByteArray novo = "pdv-novo-5d1e";
    EXPECT_EQ(statusCom(kTokenPdv), 404);
    EXPECT_EQ(statusCom(novo), 401);

    // The rewrite replaces both earlier tokens with the new one alone, and the running service
    // picks up the change.
    escreveTokens({{novo, "pdv"}});
    EXPECT_EQ(statusCom(kTokenPdv), 401);
    EXPECT_EQ(statusCom(novo), 404);

    // A line that is not a hash and a role locks everyone out rather than guess.
    escreveTokens({{novo, "pdv"}, {"x", "administrador"}});
    EXPECT_EQ(statusCom(novo), 401);

    // With the file gone, the service admits no one.
    QFile::remove(arquivoDeTokens);
    EXPECT_EQ(statusCom(novo), 401);
}

TEST_F(TokensHttp, ATokenMadeByTheCommandIsAcceptedAndOnlyItsHashIsKept)
{
    QProcess comando;
    comando.setWorkingDirectory(trabalho.caminho());
    // Runs in the work directory, whose configuration names arquivoDeTokens, the file that is
    // checked below.
    comando.start(QStringLiteral(VORANTISD_EXECUTAVEL), {u"--novo-token"_s, u"leitura"_s});
    ASSERT_TRUE(comando.waitForFinished(10000));
    ASSERT_EQ(comando.exitCode(), 0) << comando.readAllStandardError().toStdString();
    const QByteArray token = comando.readAllStandardOutput().trimmed();
    // 64 characters, the length of a SHA-256 hex digest.
    EXPECT_EQ(token.size(), 64);

    QFile arquivo(arquivoDeTokens);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QByteArray conteudo = arquivo.readAll();
    EXPECT_TRUE(conteudo.endsWith(sha256Hex(token) + " leitura\n")) << conteudo.toStdString();
    // The raw token appears nowhere in the file; only its hash does.
    EXPECT_FALSE(conteudo.contains(token));

    inicia();
    // A reading token reads, and may not post.
    EXPECT_EQ(statusCom(token), 403);
    EXPECT_EQ(cliente->pede("POST", "/v1/vendas?caixa=1&venda=1", comToken(token), "<CFe/>").status,
              403);
    // The token must not show up in the service's output either.
    EXPECT_FALSE(servico->saida().join(u'\n').contains(QString::fromLatin1(token)));
}

TEST_F(TokensHttp, ANewFileIsReadableByItsOwnerOnly)
{
    const QString arquivo = trabalho.arquivo(u"novos-tokens"_s);
    QProcess comando;
    comando.setWorkingDirectory(trabalho.caminho());
    comando.start(QStringLiteral(VORANTISD_EXECUTAVEL),
                  {u"--novo-token"_s, u"pdv"_s, u"--arquivo"_s, arquivo});
    ASSERT_TRUE(comando.waitForFinished(10000));
    ASSERT_EQ(comando.exitCode(), 0);
    // The user bits are masked out, and what remains must be exactly owner read and write, with no
    // group or other permission.
    EXPECT_EQ(QFile::permissions(arquivo) & ~(QFile::ReadUser | QFile::WriteUser),
              QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(TokensHttp, AnUnknownRoleIsRefused)
{
    QProcess comando;
    comando.setWorkingDirectory(trabalho.caminho());
    comando.start(QStringLiteral(VORANTISD_EXECUTAVEL), {u"--novo-token"_s, u"admin"_s});
    ASSERT_TRUE(comando.waitForFinished(10000));
    // Exit code 2 with empty standard output, so no token is printed for a rejected role.
    EXPECT_EQ(comando.exitCode(), 2);
    EXPECT_TRUE(comando.readAllStandardOutput().isEmpty());
}

} // namespace
