#include "data/ChavesConexao.h"

#include "common/PastaBase.h"
#include "config/HelperIni.h"
#include "data/Conexao.h"

QString ChavesConexao::databasePadrao()
{
    return PastaBase::caminho() + QStringLiteral("CUPOM.FDB");
}

void ChavesConexao::configuraPeloIni(TConexao& aConexao)
{
    const QString& secao = ChavesIni::kSecaoConexao;
    aConexao.setDatabase(THelperIni::doLeString(secao, ChavesIni::kDatabase, databasePadrao()));
    aConexao.setUserName(THelperIni::doLeString(secao, kUsuario, kUsuarioPadrao));
    aConexao.setPassword(THelperIni::doLeString(secao, kSenha, kSenhaPadrao));
}
