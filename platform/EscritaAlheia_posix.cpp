/*
 * Resolves the path with realpath and walks from the file up to the root, checking each entry's
 * owner and write bits. The first entry that someone other than root or the effective user could
 * change gives the reason, as Portuguese text naming the path and the user or group.
 */
#include "platform/EscritaAlheia.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

bool donoConfiavel(uid_t aDono)
{
    // Root and the effective user are the only owners accepted; any other owner is a reason by
    // itself.
    return aDono == 0 || aDono == ::geteuid();
}

// A folder that others may write into but whose sticky bit keeps them from renaming or deleting
// what they do not own, as /tmp: what sits below it stays its owner's.
bool protegidaPeloBitFixo(const struct stat& aEstado)
{
    return S_ISDIR(aEstado.st_mode) && (aEstado.st_mode & S_ISVTX) != 0;
}

// "nome (número)", or the number alone when the system has no name for it.
std::string nomeDoUsuario(uid_t aUsuario)
{
    std::vector<char> area(4096);
    struct passwd registro {
    };
    struct passwd* achado = nullptr;
    ::getpwuid_r(aUsuario, &registro, area.data(), area.size(), &achado);
    const std::string numero = std::to_string(aUsuario);
    return achado != nullptr ? std::string(achado->pw_name) + " (" + numero + ")" : numero;
}

std::string nomeDoGrupo(gid_t aGrupo)
{
    std::vector<char> area(4096);
    struct group registro {
    };
    struct group* achado = nullptr;
    ::getgrgid_r(aGrupo, &registro, area.data(), area.size(), &achado);
    const std::string numero = std::to_string(aGrupo);
    return achado != nullptr ? std::string(achado->gr_name) + " (" + numero + ")" : numero;
}

std::string motivoDe(const std::string& aCaminho, const struct stat& aEstado, bool aEhOArquivo)
{
    const std::string oque = aEhOArquivo ? "o arquivo " : "a pasta ";
    if (!donoConfiavel(aEstado.st_uid))
        return oque + aCaminho + " pertence ao usuário " + nomeDoUsuario(aEstado.st_uid);
    // A world-writable entry counts unless it is a folder with the sticky bit; for the file itself
    // the sticky bit is ignored.
    if ((aEstado.st_mode & S_IWOTH) != 0 && (aEhOArquivo || !protegidaPeloBitFixo(aEstado)))
        return oque + aCaminho + " pode ser alterad" + (aEhOArquivo ? "o" : "a") +
               " por qualquer usuário";
    // Group write counts unless the group is gid 0 or the entry is a folder with the sticky bit.
    if ((aEstado.st_mode & S_IWGRP) != 0 && aEstado.st_gid != 0 &&
        (aEhOArquivo || !protegidaPeloBitFixo(aEstado)))
        return oque + aCaminho + " pode ser alterad" + (aEhOArquivo ? "o" : "a") + " pelo grupo " +
               nomeDoGrupo(aEstado.st_gid);
    return {};
}

} // namespace

namespace EscritaAlheia
{

std::string motivo(const std::string& aCaminho)
{
    char resolvido[PATH_MAX];
    // A missing file gives empty; any other realpath failure is reported with strerror's text.
    if (::realpath(aCaminho.c_str(), resolvido) == nullptr)
        return errno == ENOENT ? std::string() : aCaminho + ": " + std::strerror(errno);

    std::string caminho = resolvido;
    bool ehOArquivo = true;
    while (true) {
        struct stat estado {
        };
        if (::stat(caminho.c_str(), &estado) != 0)
            return caminho + ": " + std::strerror(errno);
        if (std::string porque = motivoDe(caminho, estado, ehOArquivo); !porque.empty())
            return porque;
        if (caminho == "/")
            return {};
        const std::string::size_type barra = caminho.find_last_of('/');
        // Cuts the last component: /opt/lib/x.so becomes /opt/lib, then /opt, then /, which ends
        // the walk after its own check.
        caminho = barra == 0 ? std::string("/") : caminho.substr(0, barra);
        ehOArquivo = false;
    }
}

} // namespace EscritaAlheia
