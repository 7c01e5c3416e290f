/*
 * Takes a non-blocking exclusive lock with LockFileEx on a file opened, or created, for reading;
 * the lock lasts as long as the handle, so closing it in solta releases it.
 */
#include "platform/TravaDeArquivo.h"

#include <windows.h>

namespace TravaDeArquivo
{

namespace
{

std::wstring largo(const std::string& aUtf8)
{
    const int tamanho =
        MultiByteToWideChar(CP_UTF8, 0, aUtf8.data(), static_cast<int>(aUtf8.size()), nullptr, 0);
    std::wstring texto(static_cast<size_t>(tamanho), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, aUtf8.data(), static_cast<int>(aUtf8.size()), texto.data(),
                        tamanho);
    return texto;
}

} // namespace

Tentativa tenta(const std::string& aCaminho)
{
    HANDLE alca =
        CreateFileW(largo(aCaminho).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (alca == INVALID_HANDLE_VALUE)
        return {Resultado::Falha, -1, "erro " + std::to_string(GetLastError())};
    OVERLAPPED inicio{};
    // Every holder locks the same first byte, which is enough to exclude the others though the
    // file is never written.
    if (!LockFileEx(alca, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &inicio)) {
        const DWORD erro = GetLastError();
        CloseHandle(alca);
        if (erro == ERROR_LOCK_VIOLATION || erro == ERROR_IO_PENDING)
            return {Resultado::Ocupada, -1, {}};
        return {Resultado::Falha, -1, "erro " + std::to_string(erro)};
    }
    // The handle travels as an integer in Alca; solta casts it back.
    return {Resultado::Obtida, reinterpret_cast<Alca>(alca), {}};
}

void solta(Alca aAlca)
{
    CloseHandle(reinterpret_cast<HANDLE>(aAlca));
}

} // namespace TravaDeArquivo
