/*
 * Fills a connection from the [CONEXAO] section of the ini file. It refuses to go on without a
 * user and otherwise takes the database, password and role from the file, each with its default.
 */
#include "tools/pdv/ConexaoDoPdv.h"

#include "common/Erro.h"
#include "config/HelperIni.h"
#include "data/ChavesConexao.h"
#include "data/Conexao.h"

#include <QFileInfo>

void ConexaoDoPdv::configura(TConexao& aConexao)
{
    const QString& secao = ChavesIni::kSecaoConexao;
    const QString usuario = THelperIni::doLeString(secao, ChavesConexao::kUsuario, {});
    // A user made only of blanks counts as none. The message gives the file's absolute path and
    // the default role.
    if (usuario.trimmed().isEmpty())
        throw EVorantis(
            QStringLiteral("%1 não dá USUARIO em [CONEXAO]: ponha ali o usuário do ponto de "
                           "venda no banco e a SENHA dele (um usuário com o papel %2; veja "
                           "vorantis-pdv em docs/integrador.md)")
                .arg(QFileInfo(THelperIni::caminhoDoArquivo()).absoluteFilePath(), kPapelPadrao));
    aConexao.setDatabase(
        THelperIni::doLeString(secao, ChavesIni::kDatabase, ChavesConexao::databasePadrao()));
    aConexao.setUserName(usuario);
    // With no SENHA key the password stays empty; there is no built-in one.
    aConexao.setPassword(THelperIni::doLeString(secao, ChavesConexao::kSenha, {}));
    aConexao.setRole(THelperIni::doLeString(secao, ChavesConexao::kPapel, kPapelPadrao));
}
