/*
 * Copies the current row of a query into a TAparelhoSat, reading each column by its name, so the
 * query may list the columns in any order. ID and AUTORIZACOES are read as integers and the other
 * six columns as strings.
 */
#include "data/AparelhoSat.h"

#include "data/Consulta.h"

TAparelhoSat aparelhoSat(const TConsulta& aLinha)
{
    TAparelhoSat aparelho;
    aparelho.id = aLinha.FieldByName(QStringLiteral("ID")).AsInteger();
    aparelho.numeroSerie = aLinha.FieldByName(QStringLiteral("NUMERO_SERIE")).AsString();
    aparelho.chamadaDll = aLinha.FieldByName(QStringLiteral("CHAMADA_DLL")).AsString();
    aparelho.caminhoDll = aLinha.FieldByName(QStringLiteral("CAMINHO_DLL")).AsString();
    aparelho.versao = aLinha.FieldByName(QStringLiteral("VERSAO")).AsString();
    aparelho.codigoAtivacao = aLinha.FieldByName(QStringLiteral("CODIGO_ATIVACAO")).AsString();
    aparelho.status = aLinha.FieldByName(QStringLiteral("STATUS")).AsString();
    aparelho.autorizacoes = aLinha.FieldByName(QStringLiteral("AUTORIZACOES")).AsInteger();
    return aparelho;
}
