/*
 * Fills a connection from section CONEXAO of the settings file through THelperIni, using built-in
 * defaults for keys that are absent. It also tells whether the password comes from the file or
 * from the program.
 */
#include "data/ChavesConexao.h"

#include "common/PastaBase.h"
#include "config/HelperIni.h"
#include "config/IniFile.h"
#include "data/Conexao.h"

#include <QFileInfo>

QString ChavesConexao::databasePadrao()
{
    return PastaBase::caminho() + QStringLiteral("CUPOM.FDB");
}

void ChavesConexao::configuraPeloIni(TConexao& aConexao)
{
    const QString& secao = ChavesIni::kSecaoConexao;
    // Each key falls back to its default when absent; PAPEL falls back to empty, which leaves the
    // attachment without a role.
    aConexao.setDatabase(THelperIni::doLeString(secao, ChavesIni::kDatabase, databasePadrao()));
    aConexao.setUserName(THelperIni::doLeString(secao, kUsuario, kUsuarioPadrao));
    aConexao.setPassword(THelperIni::doLeString(secao, kSenha, kSenhaPadrao));
    aConexao.setRole(THelperIni::doLeString(secao, kPapel, {}));
}

ChavesConexao::OrigemDaSenha ChavesConexao::origemDaSenha()
{
    // Reads the file through IniFile so an absent key can be told from an empty one: no SENHA line
    // gives Embutida and "SENHA=" gives Vazia.
    const auto senha = IniFile(THelperIni::caminhoDoArquivo()).le(ChavesIni::kSecaoConexao, kSenha);
    if (!senha)
        return OrigemDaSenha::Embutida;
    return senha->isEmpty() ? OrigemDaSenha::Vazia : OrigemDaSenha::Configurada;
}

std::optional<QString> ChavesConexao::avisoDaSenhaEmbutida()
{
    if (origemDaSenha() != OrigemDaSenha::Embutida)
        return std::nullopt;
    // The path is made absolute so the warning names the same file wherever the program was
    // started.
    return QStringLiteral("Aviso: %1 não dá SENHA em [CONEXAO]; a conexão usa a senha embutida no "
                          "programa, que todos que têm o Vorantis conhecem. Dê ao Vorantis um "
                          "usuário do banco só dele (veja Security em docs/operador.md)")
        .arg(QFileInfo(THelperIni::caminhoDoArquivo()).absoluteFilePath());
}
