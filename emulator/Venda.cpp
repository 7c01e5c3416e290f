/*
 * The sale, cancellation and end-to-end test calls of the emulated device ignore their code and
 * data. Each answers through recusa with code 99 and the same reason, tied to its own function.
 */
#include "Aparelho.h"

Resposta Aparelho::enviarDadosVenda(int sessao, const QString& codigo, const QByteArray& dados)
{
    Q_UNUSED(codigo);
    Q_UNUSED(dados);
    return recusa(sessao, Funcao::EnviarDadosVenda, 99, QStringLiteral("emissão indisponível"));
}

Resposta Aparelho::cancelarUltimaVenda(int sessao, const QString& codigo, const QString& chave,
                                       const QByteArray& dados)
{
    Q_UNUSED(codigo);
    Q_UNUSED(chave);
    Q_UNUSED(dados);
    return recusa(sessao, Funcao::CancelarUltimaVenda, 99, QStringLiteral("emissão indisponível"));
}

Resposta Aparelho::testeFimAFim(int sessao, const QString& codigo, const QByteArray& dados)
{
    Q_UNUSED(codigo);
    Q_UNUSED(dados);
    return recusa(sessao, Funcao::TesteFimAFim, 99, QStringLiteral("emissão indisponível"));
}
