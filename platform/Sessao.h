#pragma once

#include <string>

// What tells the sessions of one machine apart for the single-instance check: the user on
// POSIX, the logon session on Windows (where one user may hold several).
namespace Sessao
{

// "sessao-" and the logon session's number on Windows; the user's number on POSIX.
std::string identificador();

// The address of the single-instance socket aNome: a file in aPastaPrivada on POSIX, where local
// sockets are files and a shared folder would let another user take the name first; the name
// itself on Windows, whose local sockets are named pipes.
std::string enderecoLocal(const std::string& aPastaPrivada, const std::string& aNome);

} // namespace Sessao
