/*
 * Wraps LoadLibraryA, GetProcAddress and FreeLibrary, with erro() turning the thread's last error
 * code into the system's message.
 */
#include "platform/BibliotecaDinamica.h"

#include <windows.h>

namespace BibliotecaDinamica
{

void* abre(const std::string& aCaminho)
{
    return reinterpret_cast<void*>(LoadLibraryA(aCaminho.c_str()));
}

void* procura(void* aAlca, const char* aNome)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(aAlca), aNome));
}

void fecha(void* aAlca)
{
    FreeLibrary(static_cast<HMODULE>(aAlca));
}

std::string erro()
{
    const DWORD codigo = GetLastError();
    char* texto = nullptr;
    const DWORD tamanho = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, codigo, 0, reinterpret_cast<char*>(&texto), 0, nullptr);
    // FormatMessageA returns 0 when it has no text for the code; the code is then given as its
    // decimal number, and texto stays null for LocalFree.
    std::string mensagem = tamanho ? std::string(texto, tamanho) : std::to_string(codigo);
    LocalFree(texto);
    return mensagem;
}

bool temPasta(const std::string& aCaminho)
{
    return aCaminho.find_first_of("\\/:") != std::string::npos;
}

} // namespace BibliotecaDinamica
