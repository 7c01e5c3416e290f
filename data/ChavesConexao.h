#pragma once

#include <QString>
#include <optional>

class TConexao;

// Keys of section "CONEXAO" of the settings file besides "DATABASE", and their defaults. They
// are read before every connection attempt; nothing in the program writes them.
namespace ChavesConexao
{

inline const QString kUsuario = QStringLiteral("USUARIO");
inline const QString kSenha = QStringLiteral("SENHA");
// The SQL role the connection takes (db/grants.sql: VORANTIS_SERVICO, VORANTIS_PDV).
inline const QString kPapel = QStringLiteral("PAPEL");

// Built in for a window started by hand on a development machine; an installation gives its own.
inline const QString kUsuarioPadrao = QStringLiteral("SYSDBA");
inline const QString kSenhaPadrao = QStringLiteral("quodbrine");

// "CUPOM.FDB" in the base folder.
QString databasePadrao();

// Sets the database, user, password and role of a connection from section "CONEXAO" of the
// settings file, read now.
void configuraPeloIni(TConexao& aConexao);

// Where the password of the next connection comes from.
enum class OrigemDaSenha { Configurada, Vazia, Embutida };
OrigemDaSenha origemDaSenha();

// The line a program writes once on standard error when it starts on the built-in password,
// which everyone who has the program knows; nothing when the settings give one.
std::optional<QString> avisoDaSenhaEmbutida();

} // namespace ChavesConexao
