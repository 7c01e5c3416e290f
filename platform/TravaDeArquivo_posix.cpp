#include "platform/TravaDeArquivo.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace TravaDeArquivo
{

Tentativa tenta(const std::string& aCaminho)
{
    // Read access is enough for flock, so a file that another user created can be locked too.
    const int alca = ::open(aCaminho.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (alca < 0)
        return {Resultado::Falha, -1, std::strerror(errno)};
    int resultado;
    do {
        resultado = ::flock(alca, LOCK_EX | LOCK_NB);
    } while (resultado != 0 && errno == EINTR);
    if (resultado != 0) {
        const int erro = errno;
        ::close(alca);
        if (erro == EWOULDBLOCK)
            return {Resultado::Ocupada, -1, {}};
        return {Resultado::Falha, -1, std::strerror(erro)};
    }
    return {Resultado::Obtida, alca, {}};
}

void solta(Alca aAlca)
{
    ::close(static_cast<int>(aAlca));
}

} // namespace TravaDeArquivo
