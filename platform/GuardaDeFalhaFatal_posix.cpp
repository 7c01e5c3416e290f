#include "platform/GuardaDeFalhaFatal.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace
{

constexpr std::size_t kTamanhoTexto = 2048;
constexpr std::size_t kTamanhoPasta = 1024;
constexpr std::array kSinais = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Device calls in progress at once: one per worker of the monitor's pool, and the device test run.
constexpr std::size_t kChamadas = 16;

// One device call in progress, on the thread whose id `thread` holds (0: free). Only that thread
// writes `texto`, before the call, and the handler only reads the slot of the thread it runs on,
// so a crash names its own call whatever the other threads are doing.
struct TChamadaEmCurso {
    std::atomic<pid_t> thread{0};
    char texto[kTamanhoTexto];
    // An alternate stack per call, so that a library that overflowed its stack still gets its
    // report, even when two threads fail at once. It is the thread's alternate stack only while
    // the call lasts: the one the thread had before (its own, or the one a sanitizer's runtime
    // gave it and unmaps when the thread ends) is put back when the call ends, so that no two
    // threads ever share this buffer.
    alignas(16) char pilha[64 * 1024];
    stack_t pilhaAnterior;
    bool trocouPilha;
};

char g_pasta[kTamanhoPasta] = {};
TChamadaEmCurso g_chamadas[kChamadas];
std::mutex g_preparo;
// What handled each signal before, put back before the signal is raised again.
struct sigaction g_anteriores[kSinais.size()];
// Set by the first fatal signal that reports a call. A crash handler further down the chain often
// ends in abort(), which comes back here as a second signal; the report names the first one.
std::atomic<bool> g_relatado{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read and written in a signal handler");

pid_t estaThread()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// The call in progress on the calling thread, or null.
TChamadaEmCurso* chamadaDestaThread()
{
    const pid_t eu = estaThread();
    for (TChamadaEmCurso& chamada : g_chamadas)
        if (chamada.thread.load() == eu)
            return &chamada;
    return nullptr;
}

void escreve(int aFd, const char* aTexto)
{
    std::size_t falta = std::strlen(aTexto);
    while (falta > 0) {
        const ssize_t escritos = ::write(aFd, aTexto, falta);
        if (escritos <= 0)
            return;
        aTexto += escritos;
        falta -= static_cast<std::size_t>(escritos);
    }
}

// Decimal digits of a non-negative number into aDestino (which must hold 21 characters).
void numero(char* aDestino, unsigned long long aValor)
{
    char invertido[21];
    int n = 0;
    do {
        invertido[n++] = static_cast<char>('0' + aValor % 10);
        aValor /= 10;
    } while (aValor > 0);
    for (int i = 0; i < n; ++i)
        aDestino[i] = invertido[n - 1 - i];
    aDestino[n] = '\0';
}

void junta(char* aDestino, std::size_t aTamanho, const char* aParte)
{
    const std::size_t usado = std::strlen(aDestino);
    if (usado + 1 >= aTamanho)
        return;
    std::strncat(aDestino, aParte, aTamanho - usado - 1);
}

extern "C" void aoSinalFatal(int aSinal)
{
    const TChamadaEmCurso* chamada = chamadaDestaThread();
    if (chamada && !g_relatado.exchange(true)) {
        char sinal[21];
        numero(sinal, static_cast<unsigned long long>(aSinal));
        char linha[kTamanhoTexto + 64] = "sinal=";
        junta(linha, sizeof linha, sinal);
        junta(linha, sizeof linha, " ");
        junta(linha, sizeof linha, chamada->texto);
        junta(linha, sizeof linha, "\n");
        escreve(STDERR_FILENO, "Falha fatal na biblioteca do aparelho SAT: ");
        escreve(STDERR_FILENO, linha);

        if (g_pasta[0] != '\0') {
            timespec agora{};
            ::clock_gettime(CLOCK_REALTIME, &agora);
            char segundos[21];
            char processo[21];
            numero(segundos, static_cast<unsigned long long>(agora.tv_sec));
            numero(processo, static_cast<unsigned long long>(::getpid()));
            char caminho[kTamanhoPasta + 128] = {};
            junta(caminho, sizeof caminho, g_pasta);
            junta(caminho, sizeof caminho, "/");
            junta(caminho, sizeof caminho, GuardaDeFalhaFatal::kPrefixo);
            junta(caminho, sizeof caminho, segundos);
            junta(caminho, sizeof caminho, "-");
            junta(caminho, sizeof caminho, processo);
            junta(caminho, sizeof caminho, GuardaDeFalhaFatal::kSufixoPendente);
            // O_EXCL: a file of that name is this process's report, written already.
            const int fd = ::open(caminho, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
            if (fd >= 0) {
                escreve(fd, "Falha fatal na biblioteca do aparelho SAT\n");
                escreve(fd, linha);
                ::fsync(fd);
                ::close(fd);
            }
        }
    }
    // Back to whatever handled the signal before (the default action: the process ends as the
    // signal asks), so that other crash handlers still see it.
    for (std::size_t i = 0; i < kSinais.size(); ++i)
        if (kSinais[i] == aSinal)
            ::sigaction(aSinal, &g_anteriores[i], nullptr);
    ::raise(aSinal);
}

} // namespace

namespace GuardaDeFalhaFatal
{

void instala(const std::string& aPastaDeRelatorios)
{
    const std::lock_guard<std::mutex> trava(g_preparo);
    std::strncpy(g_pasta, aPastaDeRelatorios.c_str(), kTamanhoPasta - 1);
    static std::once_flag instalado;
    std::call_once(instalado, [] {
        struct sigaction acao = {};
        acao.sa_handler = aoSinalFatal;
        sigemptyset(&acao.sa_mask);
        acao.sa_flags = SA_ONSTACK | SA_RESETHAND;
        for (std::size_t i = 0; i < kSinais.size(); ++i)
            ::sigaction(kSinais[i], &acao, &g_anteriores[i]);
    });
}

TChamada::TChamada(const std::string& aFuncao, const std::string& aIdentificacao)
{
    const pid_t eu = estaThread();
    TChamadaEmCurso* livre = nullptr;
    for (TChamadaEmCurso& chamada : g_chamadas) {
        pid_t nenhuma = 0;
        if (chamada.thread.compare_exchange_strong(nenhuma, eu)) {
            livre = &chamada;
            break;
        }
    }
    // With every slot taken this call goes without a report.
    if (!livre)
        return;

    stack_t pilha = {};
    pilha.ss_sp = livre->pilha;
    pilha.ss_size = sizeof livre->pilha;
    livre->trocouPilha = ::sigaltstack(&pilha, &livre->pilhaAnterior) == 0;

    const std::string texto = "funcao=" + aFuncao + " " + aIdentificacao;
    livre->texto[0] = '\0';
    std::strncat(livre->texto, texto.c_str(), kTamanhoTexto - 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    m_chamada = livre;
}

TChamada::~TChamada()
{
    if (!m_chamada)
        return;
    auto* chamada = static_cast<TChamadaEmCurso*>(m_chamada);
    chamada->texto[0] = '\0';
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (chamada->trocouPilha) {
        // Given back as it was reported, less the flag that said it was in use at that moment.
        chamada->pilhaAnterior.ss_flags &= ~SS_ONSTACK;
        ::sigaltstack(&chamada->pilhaAnterior, nullptr);
    }
    chamada->thread.store(0);
}

} // namespace GuardaDeFalhaFatal
