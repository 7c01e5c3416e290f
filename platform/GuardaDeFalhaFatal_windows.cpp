#include "platform/GuardaDeFalhaFatal.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <windows.h>

namespace
{

constexpr std::size_t kTamanhoTexto = 2048;
constexpr std::size_t kTamanhoPasta = MAX_PATH;

char g_pasta[kTamanhoPasta] = {};
char g_texto[kTamanhoTexto] = {};
std::atomic<bool> g_emChamada{false};
std::mutex g_preparo;

void escreve(HANDLE aArquivo, const char* aTexto)
{
    DWORD escritos = 0;
    WriteFile(aArquivo, aTexto, static_cast<DWORD>(std::strlen(aTexto)), &escritos, nullptr);
}

LONG WINAPI aoExcecaoFatal(EXCEPTION_POINTERS* aExcecao)
{
    if (g_emChamada.load()) {
        char linha[kTamanhoTexto + 64];
        wsprintfA(linha, "excecao=0x%08lX %s\r\n",
                  static_cast<unsigned long>(aExcecao->ExceptionRecord->ExceptionCode), g_texto);
        escreve(GetStdHandle(STD_ERROR_HANDLE), "Falha fatal na biblioteca do aparelho SAT: ");
        escreve(GetStdHandle(STD_ERROR_HANDLE), linha);
        if (g_pasta[0] != '\0') {
            char caminho[kTamanhoPasta + 128];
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
    lstrcpynA(g_pasta, aPastaDeRelatorios.c_str(), static_cast<int>(kTamanhoPasta));
    static std::once_flag instalado;
    std::call_once(instalado, [] { SetUnhandledExceptionFilter(aoExcecaoFatal); });
}

TChamada::TChamada(const std::string& aFuncao, const std::string& aIdentificacao)
{
    const std::lock_guard<std::mutex> trava(g_preparo);
    const std::string texto = "funcao=" + aFuncao + " " + aIdentificacao;
    lstrcpynA(g_texto, texto.c_str(), static_cast<int>(kTamanhoTexto));
    g_emChamada.store(true);
}

TChamada::~TChamada()
{
    g_emChamada.store(false);
}

} // namespace GuardaDeFalhaFatal
