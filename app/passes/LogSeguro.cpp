/*
 * Forwards each log call, swallowing only EVorantis, so a failing log cannot end the caller's
 * pass; other exceptions still propagate.
 */
#include "app/passes/LogSeguro.h"

#include "common/Erro.h"

void TLogSeguro::doAdicionaLog(const QString& aTexto)
{
    try {
        m_destino.doAdicionaLog(aTexto);
    } catch (const EVorantis&) {
    }
}

void TLogSeguro::doLimpaLog()
{
    try {
        m_destino.doLimpaLog();
    } catch (const EVorantis&) {
    }
}

void TLogSeguro::doLimpaEAdicionaLog(const QString& aTexto)
{
    try {
        m_destino.doLimpaEAdicionaLog(aTexto);
    } catch (const EVorantis&) {
    }
}
