/*
 * Wraps a TConsulta so that parameters are bound by name in chained calls and the statement runs
 * in a transaction the caller already holds. disputado classifies Firebird errors by their codes.
 */
#include "data/Comando.h"

#include "data/Firebird.h"

#include <ibase.h>

TComando::TComando(TConexao& aConexao, const QString& aTexto)
    : m_consulta(aConexao)
{
    m_consulta.setSQL(aTexto);
}

TComando& TComando::texto(const QString& aNome, const QString& aValor)
{
    m_consulta.ParamByName(aNome).setAsString(aValor);
    return *this;
}

TComando& TComando::inteiro(const QString& aNome, qint64 aValor)
{
    m_consulta.ParamByName(aNome).setAsInteger(aValor);
    return *this;
}

TConsulta& TComando::executaEm(TConexao::Trabalho& aTrabalho)
{
    m_consulta.ExecSQLEm(aTrabalho);
    return m_consulta;
}

bool disputado(const Fb::EFirebird& e)
{
    // True when the error carries any of these codes: a lock, update or deadlock conflict, or a
    // unique or duplicate key violation.
    for (const qint64 codigo : {isc_lock_conflict, isc_update_conflict, isc_deadlock,
                                isc_unique_key_violation, isc_no_dup})
        if (e.contem(codigo))
            return true;
    return false;
}
