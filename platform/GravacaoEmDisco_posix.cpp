/*
 * Opens the folder read-only and fsyncs it, retrying while fsync is interrupted by a signal; an
 * open or fsync failure gives false.
 */
#include "platform/GravacaoEmDisco.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace GravacaoEmDisco
{

bool sincronizaPasta(const std::string& aPasta)
{
    const int pasta = ::open(aPasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (pasta < 0)
        return false;
    int resultado;
    while ((resultado = ::fsync(pasta)) != 0 && errno == EINTR) {
    }
    ::close(pasta);
    return resultado == 0;
}

} // namespace GravacaoEmDisco
