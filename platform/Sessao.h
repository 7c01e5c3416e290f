#pragma once

#include <string>

// What tells the sessions of one machine apart for the single-instance check: the user on
// POSIX, the logon session on Windows (where one user may hold several).
namespace Sessao
{

// "sessao-" and the logon session's number on Windows; the user's number on POSIX.
std::string identificador();

} // namespace Sessao
