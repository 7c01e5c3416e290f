/*
 * An operator-facing exception that keeps its message as text and as UTF-8 for what(), plus
 * helpers that put a layer's context before a caught message and raise it again.
 */
#include "common/Erro.h"

EVorantis::EVorantis(QString mensagem)
    : m_mensagem(std::move(mensagem))
    , m_utf8(m_mensagem.toUtf8())
{
}

QString mensagemDe(const std::exception& e)
{
    if (const auto* proprio = dynamic_cast<const EVorantis*>(&e))
        return proprio->mensagem();
    return QString::fromUtf8(e.what());
}

QString comContexto(const QString& contexto, const QString& mensagem)
{
    return contexto + QStringLiteral("\r\n") + mensagem;
}

void relancaComContexto(const QString& contexto, const std::exception& causa)
{
    throw EVorantis(comContexto(contexto, mensagemDe(causa)));
}
