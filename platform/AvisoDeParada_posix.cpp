/*
 * Turns SIGINT and SIGTERM into bytes in a pipe: the handler writes the signal's number, espera()
 * reads one byte per request, and interrompe() writes a 0, which espera() puts back so every later
 * call also returns 0. The constructor opens the pipe that the other members use.
 */
#include "platform/AvisoDeParada.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace
{

// The handler writes the signal's number into a pipe that espera() reads; a 0 written by
// interrompe() ends the waiting for good.
int g_pipe[2] = {-1, -1};
bool g_interrompido = false;
struct sigaction g_anteriorInt;
struct sigaction g_anteriorTerm;

extern "C" void aoSinal(int aSinal)
{
    // Saved and restored because write() may change errno under the code the signal interrupted.
    const int erroSalvo = errno;
    const unsigned char byte = static_cast<unsigned char>(aSinal);
    [[maybe_unused]] const ssize_t escritos = ::write(g_pipe[1], &byte, 1);
    errno = erroSalvo;
}

} // namespace

TAvisoDeParada::TAvisoDeParada()
{
    if (::pipe(g_pipe) != 0)
        throw std::runtime_error("pipe() failed for the stop signals");
    for (int fd : g_pipe)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    g_interrompido = false;

    struct sigaction acao = {};
    acao.sa_handler = aoSinal;
    sigemptyset(&acao.sa_mask);
    // SA_RESTART resumes most calls the signal interrupts instead of failing them with EINTR.
    acao.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &acao, &g_anteriorInt);
    ::sigaction(SIGTERM, &acao, &g_anteriorTerm);
}

TAvisoDeParada::~TAvisoDeParada()
{
    ::sigaction(SIGINT, &g_anteriorInt, nullptr);
    ::sigaction(SIGTERM, &g_anteriorTerm, nullptr);
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

int TAvisoDeParada::espera()
{
    unsigned char byte = 0;
    for (;;) {
        const ssize_t lidos = ::read(g_pipe[0], &byte, 1);
        if (lidos == 1)
            break;
        // A read cut short by a signal is retried; end of file or another error ends the wait with
        // 0.
        if (lidos < 0 && errno == EINTR)
            continue;
        return 0;
    }
    if (byte == 0) {
        g_interrompido = true;
        // Leaves the 0 in the pipe for the next espera().
        [[maybe_unused]] const ssize_t escritos = ::write(g_pipe[1], &byte, 1);
    }
    return g_interrompido ? 0 : byte;
}

void TAvisoDeParada::interrompe()
{
    const unsigned char zero = 0;
    [[maybe_unused]] const ssize_t escritos = ::write(g_pipe[1], &zero, 1);
}

void ignoraEscritaSemLeitor()
{
    std::signal(SIGPIPE, SIG_IGN);
}
