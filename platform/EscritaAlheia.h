#pragma once

#include <string>

// Whether someone other than the system administrator or this process's own user could change a
// file before it is loaded: the file itself, or any folder on the way to it, where a file could be
// swapped for another.
namespace EscritaAlheia
{

// Why someone else could change the file at the UTF-8 path (resolved through its links) or a
// folder above it, in the system's words and the path's; empty when nobody else can. A file that
// does not exist gives empty: whoever loads it reports that.
std::string motivo(const std::string& aCaminho);

} // namespace EscritaAlheia
