/*
 * Handles the command-line option that issues a new HTTP token. It reads the role after
 * --novo-token and takes the token file from --arquivo or else from the settings. It prints the
 * token on standard output, and any refusal goes to standard error with exit code 2.
 */
#include "http/NovoToken.h"

#include "common/Erro.h"
#include "http/ConfiguracaoHttp.h"
#include "http/Tokens.h"

#include <cstdio>

namespace
{

int recusa(const QString& aMensagem)
{
    std::fprintf(stderr, "vorantisd: %s\n", aMensagem.toUtf8().constData());
    return 2;
}

} // namespace

std::optional<int> NovoToken::atende(const QStringList& aArgumentos)
{
    const qsizetype opcao = aArgumentos.indexOf(QStringLiteral("--novo-token"));
    if (opcao < 0)
        return std::nullopt;
    // value() gives an empty string when the option is the last argument, so a missing role
    // reaches papelHttpDoNome as an empty name.
    const auto papel = papelHttpDoNome(aArgumentos.value(opcao + 1));
    if (!papel)
        return recusa(QStringLiteral("--novo-token pede o papel: pdv ou leitura"));
    QString arquivo = ConfiguracaoHttp::arquivoDeTokens();
    // --arquivo overrides the configured file. Given as the last argument, it yields an empty name
    // and the refusal below.
    if (const qsizetype outro = aArgumentos.indexOf(QStringLiteral("--arquivo")); outro >= 0)
        arquivo = aArgumentos.value(outro + 1);
    if (arquivo.isEmpty())
        return recusa(QStringLiteral("sem arquivo de tokens: dê --arquivo ou TOKENS em [HTTP] de "
                                     "Config.ini"));
    try {
        const QByteArray token = TTokens::novo(*papel, arquivo);
        std::printf("%s\n", token.constData());
        return 0;
    } catch (const std::exception& e) {
        return recusa(mensagemDe(e));
    }
}
