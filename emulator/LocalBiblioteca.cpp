/*
 * Finds the folder of the file this code was loaded from by asking the dynamic loader which module
 * holds the address of a local function, then taking that file's directory. Any failure along the
 * way falls back to the process's current folder.
 */
#include "LocalBiblioteca.h"

#include <QDir>
#include <QFileInfo>

#ifdef _WIN32
#include <iterator>
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace
{

// Any function of this library serves as an address inside it.
void marcador() {}

} // namespace

QString pastaDaBiblioteca()
{
#ifdef _WIN32
    HMODULE modulo = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&marcador), &modulo))
        return QDir::currentPath();
    // 32768 wide characters holds the longest extended path Windows allows; the call returns the
    // count copied, or 0 on failure.
    wchar_t caminho[32768];
    const DWORD tamanho = GetModuleFileNameW(modulo, caminho, DWORD(std::size(caminho)));
    if (tamanho == 0)
        return QDir::currentPath();
    return QFileInfo(QString::fromWCharArray(caminho, int(tamanho))).absolutePath();
#else
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&marcador), &info) == 0 || !info.dli_fname)
        return QDir::currentPath();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
#endif
}
