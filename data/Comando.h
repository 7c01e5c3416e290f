#pragma once

#include "data/Conexao.h"
#include "data/Consulta.h"

#include <QString>

namespace Fb
{
class EFirebird;
}

// One statement run inside a transaction that the caller holds (TConexao::executa), with its
// parameters bound by name.
class TComando final
{
public:
    TComando(TConexao& aConexao, const QString& aTexto);

    TComando& texto(const QString& aNome, const QString& aValor);
    TComando& inteiro(const QString& aNome, qint64 aValor);
    TConsulta& executaEm(TConexao::Trabalho& aTrabalho);

private:
    TConsulta m_consulta;
};

// Another transaction holds the row or the record at this moment, or has just changed it.
bool disputado(const Fb::EFirebird& e);
