/*
 * Turns SIGINT and SIGTERM into a Qt signal through a pipe. The handler writes the signal number
 * as one byte to the write end. A socket notifier on the read end then calls le on the event loop,
 * which emits paradaPedida once per byte. The handler target and the saved previous actions are
 * globals shared by the whole process; the destructor restores those actions before closing the
 * pipe.
 */
#include "app/servico/SinaisDeParada.h"

#include "common/Erro.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{

volatile std::sig_atomic_t g_escrita = -1;
struct sigaction g_anteriorInt;
struct sigaction g_anteriorTerm;

extern "C" void aoSinal(int aSinal)
{
    // write may change errno, and the interrupted code must find it unchanged.
    const int erroSalvo = errno;
    const unsigned char byte = static_cast<unsigned char>(aSinal);
    // -1 after destruction, so a late signal writes nothing.
    if (g_escrita >= 0) {
        [[maybe_unused]] const ssize_t escritos = ::write(g_escrita, &byte, 1);
    }
    errno = erroSalvo;
}

} // namespace

TSinaisDeParada::TSinaisDeParada(QObject* aPai)
    : QObject(aPai)
{
    if (::pipe(m_pipe) != 0)
        throw EVorantis(QStringLiteral("Não foi possível preparar o tratamento de sinais"));
    // Non-blocking ends: with a full pipe the handler drops the byte instead of hanging, and le's
    // loop ends once the pipe is empty.
    for (int fd : m_pipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    g_escrita = m_pipe[1];
    m_aviso = std::make_unique<QSocketNotifier>(m_pipe[0], QSocketNotifier::Read);
    connect(m_aviso.get(), &QSocketNotifier::activated, this, &TSinaisDeParada::le);

    struct sigaction acao = {};
    acao.sa_handler = aoSinal;
    sigemptyset(&acao.sa_mask);
    // SA_RESTART makes calls interrupted by these signals resume instead of failing.
    acao.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &acao, &g_anteriorInt);
    ::sigaction(SIGTERM, &acao, &g_anteriorTerm);
}

TSinaisDeParada::~TSinaisDeParada()
{
    ::sigaction(SIGINT, &g_anteriorInt, nullptr);
    ::sigaction(SIGTERM, &g_anteriorTerm, nullptr);
    // Cleared after the old actions are restored and before the pipe closes.
    g_escrita = -1;
    m_aviso.reset();
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

void TSinaisDeParada::le()
{
    unsigned char byte = 0;
    // Drains every byte waiting, so signals that arrived together each emit.
    while (::read(m_pipe[0], &byte, 1) == 1)
        emit paradaPedida(byte);
}
