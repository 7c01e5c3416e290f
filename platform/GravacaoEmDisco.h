#pragma once

#include <string>

// What makes a file just renamed into place outlive a power cut: its folder's entry written to
// disk as well as its contents.
namespace GravacaoEmDisco
{

// Writes the folder's entries to disk (fsync on the folder on POSIX). Windows writes a rename's
// entry with the file's metadata, and has nothing to do. False when the folder could not be
// synced.
bool sincronizaPasta(const std::string& aPasta);

} // namespace GravacaoEmDisco
