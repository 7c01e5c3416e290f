#pragma once

#include <string>
#include <vector>

// What the crash reports learn from the platform about a failure.
namespace PilhaDeChamadas
{

// The calling thread's call stack, one frame an entry, with readable function names where the
// platform gives them; empty where it gives none.
std::vector<std::string> daThreadAtual();

// The type name of the exception being handled, readable; empty when the platform cannot say.
std::string tipoDaExcecaoAtual();

} // namespace PilhaDeChamadas
