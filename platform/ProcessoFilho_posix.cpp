/*
 * Runs a child program with pipes for its standard input and output, using posix_spawn. The
 * constructor creates both pipes close-on-exec, maps the child's ends onto descriptors 0 and 1 and
 * keeps only the parent's ends; escreve and le loop until all bytes move, and encerra closes both
 * pipes, waits briefly, then kills and collects the child. A failure to start throws before the
 * object exists, so the destructor only meets a started child.
 */
#include "platform/ProcessoFilho.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{

// Calling it again does nothing, since the descriptor is set to -1.
void fecha(int& aFd)
{
    if (aFd >= 0)
        ::close(aFd);
    aFd = -1;
}

std::string descreve(int aStatus)
{
    if (WIFSIGNALED(aStatus))
        return "sinal " + std::to_string(WTERMSIG(aStatus));
    return "código de saída " + std::to_string(WEXITSTATUS(aStatus));
}

// A write to a pipe whose reader is gone raises SIGPIPE, which would end the whole program
// unless it ignores the signal; here it is held back on this thread and taken away unseen.
class SemSigpipe final
{
public:
    // If SIGPIPE was already pending before this guard, the destructor leaves it alone instead of
    // consuming it.
    SemSigpipe()
    {
        sigemptyset(&m_sinal);
        sigaddset(&m_sinal, SIGPIPE);
        sigset_t pendentes;
        sigpending(&pendentes);
        m_jaPendente = sigismember(&pendentes, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_sinal, &m_antes);
    }
    ~SemSigpipe()
    {
        if (!m_jaPendente) {
            const timespec zero{};
            // A zero timeout takes each pending SIGPIPE without waiting; the loop stops when none
            // is left, and only then is the old mask restored.
            while (sigtimedwait(&m_sinal, nullptr, &zero) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_antes, nullptr);
    }
    SemSigpipe(const SemSigpipe&) = delete;
    SemSigpipe& operator=(const SemSigpipe&) = delete;

private:
    sigset_t m_sinal;
    sigset_t m_antes;
    bool m_jaPendente = false;
};

} // namespace

TProcessoFilho::TProcessoFilho(const std::string& aPrograma,
                               const std::vector<std::string>& aArgumentos)
{
    int entrada[2];
    int saida[2];
    // Close-on-exec keeps these ends out of other children; the dup2 actions below clear that flag
    // on descriptors 0 and 1 in this child only.
    if (::pipe2(entrada, O_CLOEXEC) != 0)
        throw std::runtime_error(std::strerror(errno));
    if (::pipe2(saida, O_CLOEXEC) != 0) {
        const int erro = errno;
        ::close(entrada[0]);
        ::close(entrada[1]);
        throw std::runtime_error(std::strerror(erro));
    }
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, entrada[0], 0);
    posix_spawn_file_actions_adddup2(&acoes, saida[1], 1);
    // The child starts with default signal handling and nothing blocked, whatever this thread has.
    posix_spawnattr_t atributos;
    posix_spawnattr_init(&atributos);
    sigset_t nenhum;
    sigemptyset(&nenhum);
    sigset_t padrao;
    sigemptyset(&padrao);
    sigaddset(&padrao, SIGPIPE);
    posix_spawnattr_setsigmask(&atributos, &nenhum);
    posix_spawnattr_setsigdefault(&atributos, &padrao);
    posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(aPrograma.c_str()));
    for (const std::string& argumento : aArgumentos)
        argv.push_back(const_cast<char*>(argumento.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int erro =
        ::posix_spawn(&pid, aPrograma.c_str(), &acoes, &atributos, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    posix_spawnattr_destroy(&atributos);
    ::close(entrada[0]);
    ::close(saida[1]);
    if (erro != 0) {
        ::close(entrada[1]);
        ::close(saida[0]);
        throw std::runtime_error(std::strerror(erro));
    }
    m_pid = pid;
    m_entrada = entrada[1];
    m_saida = saida[0];
}

TProcessoFilho::~TProcessoFilho()
{
    encerra();
}

bool TProcessoFilho::escreve(const std::string& aDados)
{
    const SemSigpipe semSinal;
    const char* dados = aDados.data();
    std::size_t falta = aDados.size();
    while (falta > 0) {
        const ssize_t escritos = ::write(m_entrada, dados, falta);
        if (escritos < 0 && errno == EINTR)
            continue;
        // Zero bytes or an error such as EPIPE means the child stopped reading.
        if (escritos <= 0)
            return false;
        dados += escritos;
        falta -= static_cast<std::size_t>(escritos);
    }
    return true;
}

TProcessoFilho::Leitura TProcessoFilho::le(char* aDestino, std::size_t aTamanho, Prazo aPrazo)
{
    while (aTamanho > 0) {
        const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
            aPrazo - std::chrono::steady_clock::now());
        if (resta.count() <= 0)
            return Leitura::Prazo;
        pollfd espera{m_saida, POLLIN, 0};
        const int prontos =
            ::poll(&espera, 1, static_cast<int>(std::min<long long>(resta.count(), 60000)));
        if (prontos < 0 && errno == EINTR)
            continue;
        if (prontos < 0)
            return Leitura::Fim;
        if (prontos == 0)
            continue;
        // A read may bring fewer bytes than asked; the loop adds them up until aTamanho reaches 0,
        // and 0 bytes means the child closed its output.
        const ssize_t lidos = ::read(m_saida, aDestino, aTamanho);
        if (lidos < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (lidos <= 0)
            return Leitura::Fim;
        aDestino += lidos;
        aTamanho -= static_cast<std::size_t>(lidos);
    }
    return Leitura::Completa;
}

std::string TProcessoFilho::encerra()
{
    // Closing the input first lets a healthy child see end of file and exit by itself; a second
    // call finds m_pid at -1 and returns the stored description.
    fecha(m_entrada);
    fecha(m_saida);
    if (m_pid <= 0)
        return m_comoTerminou;
    int status = 0;
    // With its input closed a healthy host ends at once; a crashed one is already gone.
    for (int vez = 0; vez < 20; ++vez) {
        // Up to 20 tries 5 ms apart, about 100 ms, before the kill.
        const pid_t fim = ::waitpid(m_pid, &status, WNOHANG);
        if (fim == m_pid) {
            m_pid = -1;
            return m_comoTerminou = descreve(status);
        }
        if (fim < 0 && errno != EINTR)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(m_pid, SIGKILL);
    // A child stuck in the kernel (a device's I/O) dies only when that returns: the caller is not
    // held for it, and a thread of its own collects the child whenever it goes.
    for (int vez = 0; vez < 200; ++vez) {
        // After the kill, up to 200 more tries 5 ms apart, about a second.
        const pid_t fim = ::waitpid(m_pid, &status, WNOHANG);
        if (fim == m_pid || (fim < 0 && errno != EINTR)) {
            m_pid = -1;
            return m_comoTerminou = descreve(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The detached thread holds only the pid, so it outlives this object and blocks in waitpid
    // until the child is reaped.
    std::thread([pid = m_pid] {
        int fim = 0;
        while (::waitpid(pid, &fim, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    m_pid = -1;
    return m_comoTerminou = "sinal 9, ainda sem terminar";
}
