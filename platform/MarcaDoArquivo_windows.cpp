/*
 * Builds the mark from a handle opened only to read attributes: volume serial number, 64-bit file
 * index, size and last-write time, the time as nanoseconds since 1601 UTC. idadeNs subtracts that
 * from the system time in the same units.
 */
#include "platform/MarcaDoArquivo.h"

#include <vector>
#include <windows.h>

namespace MarcaDoArquivo
{

namespace
{

std::wstring largo(const std::string& aUtf8)
{
    // With length -1 the count includes the terminating null; a failed conversion yields an empty
    // path, which the open then fails on.
    const int tamanho = MultiByteToWideChar(CP_UTF8, 0, aUtf8.c_str(), -1, nullptr, 0);
    if (tamanho <= 0)
        return {};
    std::vector<wchar_t> texto(static_cast<std::size_t>(tamanho));
    MultiByteToWideChar(CP_UTF8, 0, aUtf8.c_str(), -1, texto.data(), tamanho);
    return std::wstring(texto.data());
}

// FILETIME counts 100 ns steps.
std::int64_t emNs(const FILETIME& aHora)
{
    ULARGE_INTEGER passos;
    passos.LowPart = aHora.dwLowDateTime;
    passos.HighPart = aHora.dwHighDateTime;
    // For example, 12 steps become 1200 ns.
    return static_cast<std::int64_t>(passos.QuadPart) * 100;
}

} // namespace

std::optional<TMarcaDoArquivo> le(const std::string& aCaminho)
{
    // FILE_READ_ATTRIBUTES and all three share modes let the mark be read without rights to the
    // contents and without blocking others who write, rename or delete the file.
    const HANDLE arquivo = CreateFileW(largo(aCaminho).c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (arquivo == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION informacao{};
    const BOOL lido = GetFileInformationByHandle(arquivo, &informacao);
    CloseHandle(arquivo);
    if (!lido)
        return std::nullopt;
    TMarcaDoArquivo marca;
    marca.dispositivo = informacao.dwVolumeSerialNumber;
    marca.indice =
        (static_cast<std::uint64_t>(informacao.nFileIndexHigh) << 32) | informacao.nFileIndexLow;
    marca.tamanho =
        (static_cast<std::int64_t>(informacao.nFileSizeHigh) << 32) | informacao.nFileSizeLow;
    marca.modificadoNs = emNs(informacao.ftLastWriteTime);
    return marca;
}

std::int64_t idadeNs(const TMarcaDoArquivo& aMarca)
{
    FILETIME agora;
    GetSystemTimeAsFileTime(&agora);
    return emNs(agora) - aMarca.modificadoNs;
}

} // namespace MarcaDoArquivo
