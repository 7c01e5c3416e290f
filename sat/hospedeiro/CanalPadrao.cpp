/*
 * Carries length-framed messages over the process's original standard input and output. The
 * constructor copies descriptors 0 and 1 into private ones, then points 1 at standard error and 0
 * at the null device, so a library that prints or reads standard input cannot touch the frames.
 * recebe reads a fixed header, takes the body size from QuadroHospedeiro::tamanhoDoCorpo and reads
 * that many bytes. envia writes the whole frame built by QuadroHospedeiro::emQuadro.
 */
#include "sat/hospedeiro/CanalPadrao.h"

#include "sat/driver/QuadroHospedeiro.h"

#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
// The Windows runtime names these with a leading underscore; the macros let the shared code call
// the POSIX names.
#define dup _dup
#define dup2 _dup2
#define read _read
#define write _write
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace
{

// Reads exactly aTamanho bytes; false when the input ends first.
bool leTudo(int aFd, char* aDestino, std::size_t aTamanho)
{
    // read may return fewer bytes than asked, so the loop goes on until all have arrived.
    while (aTamanho > 0) {
        const auto lidos = ::read(aFd, aDestino, static_cast<unsigned>(aTamanho));
#ifndef _WIN32
        // A read cut short by a signal is retried instead of being taken as the end of input.
        if (lidos < 0 && errno == EINTR)
            continue;
#endif
        // Zero means end of file and a negative value means an error; either one fails the whole
        // read, and the bytes read so far are dropped.
        if (lidos <= 0)
            return false;
        aDestino += lidos;
        aTamanho -= static_cast<std::size_t>(lidos);
    }
    return true;
}

} // namespace

CanalPadrao::CanalPadrao()
{
    // Whatever stdio has buffered for standard output is flushed first, so it leaves through the
    // original descriptor before 1 is redirected.
    std::fflush(stdout);
#ifdef _WIN32
    // Binary mode stops the Windows runtime from translating CR LF inside frame bytes.
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
#endif
    // These copies keep the parent's pipes reachable after 0 and 1 are replaced.
    m_entrada = ::dup(0);
    m_saida = ::dup(1);
    ::dup2(2, 1);
#ifdef _WIN32
    const int nulo = _open("NUL", _O_RDONLY);
#else
    // Close-on-exec on the null descriptor and on both copies keeps any program the library starts
    // from inheriting the frame pipes.
    const int nulo = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::fcntl(m_entrada, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_saida, F_SETFD, FD_CLOEXEC);
#endif
    if (nulo >= 0) {
        ::dup2(nulo, 0);
        // If descriptor 0 was free, open returns 0 itself, and closing it would undo the
        // redirection.
        if (nulo != 0)
#ifdef _WIN32
            _close(nulo);
#else
            ::close(nulo);
#endif
    }
}

std::optional<std::string> CanalPadrao::recebe()
{
    char cabecalho[QuadroHospedeiro::kTamanhoCabecalho];
    // Input that ends before a whole header gives nullopt, which the caller takes as the end of
    // the session.
    if (!leTudo(m_entrada, cabecalho, sizeof cabecalho))
        return std::nullopt;
    const std::uint32_t tamanho =
        QuadroHospedeiro::tamanhoDoCorpo(std::string_view(cabecalho, sizeof cabecalho));
    // A body of length zero gives an empty string, and leTudo returns true at once.
    std::string corpo(tamanho, '\0');
    if (!leTudo(m_entrada, corpo.data(), corpo.size()))
        return std::nullopt;
    return corpo;
}

bool CanalPadrao::envia(const std::string& aCorpo)
{
    const std::string quadro = QuadroHospedeiro::emQuadro(aCorpo);
    const char* dados = quadro.data();
    std::size_t falta = quadro.size();
    while (falta > 0) {
        // Writes may be partial, so this loops like leTudo and returns false once the parent's end
        // stops taking bytes.
        const auto escritos = ::write(m_saida, dados, static_cast<unsigned>(falta));
#ifndef _WIN32
        if (escritos < 0 && errno == EINTR)
            continue;
#endif
        if (escritos <= 0)
            return false;
        dados += escritos;
        falta -= static_cast<std::size_t>(escritos);
    }
    return true;
}
