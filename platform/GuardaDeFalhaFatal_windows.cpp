/*
 * Reports which device-library call a thread was making when an unhandled exception ends the
 * process. instala stores the report folder and sets the process's unhandled-exception filter;
 * each TChamada claims a free slot of the table for its thread while it lives. The filter finds
 * the failing thread's slot and, only if there is one, writes the exception code and call text to
 * standard error and, when a folder is set, to a new file, then lets the search go on so the
 * process still ends.
 */
#include "platform/GuardaDeFalhaFatal.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <windows.h>

namespace
{

constexpr std::size_t kTamanhoTexto = 2048;
constexpr std::size_t kTamanhoPasta = MAX_PATH;

// At most this many threads can have a call recorded at once; a call begun while all slots are
// taken is not recorded.
constexpr std::size_t kChamadas = 16;

// One device call in progress, on the thread whose id `thread` holds (0: free); the filter runs
// on the failing thread and reads only that thread's call.
struct TChamadaEmCurso {
    std::atomic<DWORD> thread{0};
    char texto[kTamanhoTexto];
};

char g_pasta[kTamanhoPasta] = {};
TChamadaEmCurso g_chamadas[kChamadas];
std::mutex g_preparo;

const TChamadaEmCurso* chamadaDestaThread()
{
    const DWORD eu = GetCurrentThreadId();
    for (const TChamadaEmCurso& chamada : g_chamadas)
        if (chamada.thread.load() == eu)
            return &chamada;
    return nullptr;
}

void escreve(HANDLE aArquivo, const char* aTexto)
{
    DWORD escritos = 0;
    WriteFile(aArquivo, aTexto, static_cast<DWORD>(std::strlen(aTexto)), &escritos, nullptr);
}

LONG WINAPI aoExcecaoFatal(EXCEPTION_POINTERS* aExcecao)
{
    if (const TChamadaEmCurso* chamada = chamadaDestaThread()) {
        char linha[kTamanhoTexto + 64];
        wsprintfA(linha, "excecao=0x%08lX %s\r\n",
                  static_cast<unsigned long>(aExcecao->ExceptionRecord->ExceptionCode),
                  chamada->texto);
        escreve(GetStdHandle(STD_ERROR_HANDLE), "Falha fatal na biblioteca do aparelho SAT: ");
        escreve(GetStdHandle(STD_ERROR_HANDLE), linha);
        if (g_pasta[0] != '\0') {
            char caminho[kTamanhoPasta + 128];
            // Tick count and process id make names differ between processes and moments;
            // CREATE_ALWAYS replaces a same-named file, and write-through asks that the text reach
            // the disk before the process dies.
            wsprintfA(caminho, "%s\\%s%lu-%lu%s", g_pasta, GuardaDeFalhaFatal::kPrefixo,
                      static_cast<unsigned long>(GetTickCount()),
                      static_cast<unsigned long>(GetCurrentProcessId()),
                      GuardaDeFalhaFatal::kSufixoPendente);
            HANDLE arquivo = CreateFileA(caminho, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
            if (arquivo != INVALID_HANDLE_VALUE) {
                escreve(arquivo, "Falha fatal na biblioteca do aparelho SAT\r\n");
                escreve(arquivo, linha);
                CloseHandle(arquivo);
            }
        }
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

namespace GuardaDeFalhaFatal
{

void instala(const std::string& aPastaDeRelatorios)
{
    const std::lock_guard<std::mutex> trava(g_preparo);
    // lstrcpynA cuts the folder at MAX_PATH-1 characters and always ends it with a null; an empty
    // folder turns file reports off.
    lstrcpynA(g_pasta, aPastaDeRelatorios.c_str(), static_cast<int>(kTamanhoPasta));
    static std::once_flag instalado;
    // Later calls only replace the folder; the filter is set once for the process.
    std::call_once(instalado, [] { SetUnhandledExceptionFilter(aoExcecaoFatal); });
}

TChamada::TChamada(const std::string& aFuncao, const std::string& aIdentificacao)
{
    const DWORD eu = GetCurrentThreadId();
    for (TChamadaEmCurso& chamada : g_chamadas) {
        DWORD nenhuma = 0;
        // Swapping 0 for this thread's id claims the slot atomically, so two threads never share
        // one.
        if (chamada.thread.compare_exchange_strong(nenhuma, eu)) {
            const std::string texto = "funcao=" + aFuncao + " " + aIdentificacao;
            lstrcpynA(chamada.texto, texto.c_str(), static_cast<int>(kTamanhoTexto));
            m_chamada = &chamada;
            return;
        }
    }
}

TChamada::~TChamada()
{
    // Clearing the id frees the slot; its old text stays but is never read, since the filter
    // matches by thread id alone.
    if (m_chamada)
        static_cast<TChamadaEmCurso*>(m_chamada)->thread.store(0);
}

} // namespace GuardaDeFalhaFatal
