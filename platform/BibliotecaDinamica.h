#pragma once

#include <string>

// The system loader of shared libraries (dlopen on POSIX, LoadLibrary on Windows), with the
// loader's own words for its failures.
namespace BibliotecaDinamica
{

// The library's handle, or null when the loader refused it (erro() then says why).
void* abre(const std::string& aCaminho);
// The address of an exported function, or null when the library lacks it.
void* procura(void* aAlca, const char* aNome);
void fecha(void* aAlca);
// The loader's description of the failure just before; empty when it gives none.
std::string erro();
// Whether the path names a folder, so that the loader takes it as it is instead of searching.
bool temPasta(const std::string& aCaminho);

} // namespace BibliotecaDinamica
