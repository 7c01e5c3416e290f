#pragma once

#include <QString>

class TConexao;

// A till's connection: the "CONEXAO" keys of the Config.ini in the current folder, as the monitor
// reads them, but with no built-in user or password, since a point of sale must never hold the
// database administrator's: USUARIO and SENHA name a point-of-sale user, and PAPEL (default
// VORANTIS_PDV, see db/grants.sql) the role that lets it queue coupons and read them back.
namespace ConexaoDoPdv
{

inline const QString kPapelPadrao = QStringLiteral("VORANTIS_PDV");

// Raises EVorantis naming the file when it gives no user.
void configura(TConexao& aConexao);

} // namespace ConexaoDoPdv
