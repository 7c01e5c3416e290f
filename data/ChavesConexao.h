#pragma once

#include <QString>

class TConexao;

// Keys of section "CONEXAO" of the settings file besides "DATABASE", and their defaults. They
// are read before every connection attempt; nothing in the program writes them.
namespace ChavesConexao
{

inline const QString kUsuario = QStringLiteral("USUARIO");
inline const QString kSenha = QStringLiteral("SENHA");

inline const QString kUsuarioPadrao = QStringLiteral("SYSDBA");
inline const QString kSenhaPadrao = QStringLiteral("quodbrine");

// "CUPOM.FDB" in the base folder.
QString databasePadrao();

// Sets the database, user and password of a connection from section "CONEXAO" of the settings
// file, read now.
void configuraPeloIni(TConexao& aConexao);

} // namespace ChavesConexao
