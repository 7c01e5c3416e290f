/*
 * Runs a child program with anonymous pipes for its standard input and output and the parent's
 * standard error. The constructor builds a quoted command line, lets the child inherit only its
 * own pipe ends and closes those in the parent after CreateProcessA; escreve loops over WriteFile,
 * le peeks before each read so it can keep a deadline, and encerra closes the pipes, gives the
 * child 100 ms and then terminates it.
 */
#include "platform/ProcessoFilho.h"

#include <cstdio>
#include <stdexcept>
#include <thread>
#include <windows.h>

namespace
{

std::string erroDoSistema(DWORD aCodigo)
{
    char* texto = nullptr;
    const DWORD tamanho = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, aCodigo, 0, reinterpret_cast<char*>(&texto), 0, nullptr);
    // When the system has no text for the code, the number itself is the message; trailing line
    // breaks are cut.
    std::string mensagem = tamanho ? std::string(texto, tamanho) : std::to_string(aCodigo);
    LocalFree(texto);
    while (!mensagem.empty() && (mensagem.back() == '\n' || mensagem.back() == '\r'))
        mensagem.pop_back();
    return mensagem;
}

void fecha(void*& aAlca)
{
    if (aAlca)
        CloseHandle(aAlca);
    aAlca = nullptr;
}

// Quotes one argument as the C runtime's command-line parser reads it back.
std::string comAspas(const std::string& aArgumento)
{
    std::string texto = "\"";
    std::size_t barras = 0;
    for (const char c : aArgumento) {
        if (c == '\\') {
            ++barras;
            continue;
        }
        texto.append(c == '"' ? barras * 2 + 1 : barras, '\\');
        barras = 0;
        texto += c;
    }
    texto.append(barras * 2, '\\');
    return texto + "\"";
}

std::string descreve(DWORD aCodigo)
{
    // Exception codes (access violation 0xC0000005 and its kin) are what a crash leaves.
    if (aCodigo >= 0xC0000000u) {
        char texto[32];
        std::snprintf(texto, sizeof texto, "exceção 0x%08lX", static_cast<unsigned long>(aCodigo));
        return texto;
    }
    return "código de saída " + std::to_string(aCodigo);
}

} // namespace

TProcessoFilho::TProcessoFilho(const std::string& aPrograma,
                               const std::vector<std::string>& aArgumentos)
{
    SECURITY_ATTRIBUTES herdavel{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE entradaLeitura = nullptr;
    HANDLE entradaEscrita = nullptr;
    HANDLE saidaLeitura = nullptr;
    HANDLE saidaEscrita = nullptr;
    if (!CreatePipe(&entradaLeitura, &entradaEscrita, &herdavel, 0))
        throw std::runtime_error(erroDoSistema(GetLastError()));
    if (!CreatePipe(&saidaLeitura, &saidaEscrita, &herdavel, 0)) {
        const DWORD erro = GetLastError();
        CloseHandle(entradaLeitura);
        CloseHandle(entradaEscrita);
        throw std::runtime_error(erroDoSistema(erro));
    }
    // Only the child's ends are inherited.
    SetHandleInformation(entradaEscrita, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(saidaLeitura, HANDLE_FLAG_INHERIT, 0);

    std::string linha = comAspas(aPrograma);
    for (const std::string& argumento : aArgumentos)
        linha += ' ' + comAspas(argumento);
    STARTUPINFOA inicio{};
    inicio.cb = sizeof inicio;
    inicio.dwFlags = STARTF_USESTDHANDLES;
    inicio.hStdInput = entradaLeitura;
    inicio.hStdOutput = saidaEscrita;
    inicio.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION processo{};
    const BOOL iniciou = CreateProcessA(aPrograma.c_str(), linha.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &inicio, &processo);
    // Read before the CloseHandle calls below can overwrite the last error.
    const DWORD erro = GetLastError();
    // The parent's copies of the child's ends are closed so the pipes end when the child exits.
    CloseHandle(entradaLeitura);
    CloseHandle(saidaEscrita);
    if (!iniciou) {
        CloseHandle(entradaEscrita);
        CloseHandle(saidaLeitura);
        throw std::runtime_error(erroDoSistema(erro));
    }
    CloseHandle(processo.hThread);
    m_processo = processo.hProcess;
    m_entrada = entradaEscrita;
    m_saida = saidaLeitura;
}

TProcessoFilho::~TProcessoFilho()
{
    encerra();
}

bool TProcessoFilho::escreve(const std::string& aDados)
{
    const char* dados = aDados.data();
    std::size_t falta = aDados.size();
    while (falta > 0) {
        DWORD escritos = 0;
        if (!WriteFile(m_entrada, dados, static_cast<DWORD>(falta), &escritos, nullptr) ||
            escritos == 0)
            return false;
        dados += escritos;
        falta -= escritos;
    }
    return true;
}

TProcessoFilho::Leitura TProcessoFilho::le(char* aDestino, std::size_t aTamanho, Prazo aPrazo)
{
    // Anonymous pipes have no time-outs: look before reading, so that a read never blocks.
    while (aTamanho > 0) {
        DWORD disponiveis = 0;
        // A failing peek, as when the child's end is closed, counts as the end of the output.
        if (!PeekNamedPipe(m_saida, nullptr, 0, nullptr, &disponiveis, nullptr))
            return Leitura::Fim;
        if (disponiveis == 0) {
            if (std::chrono::steady_clock::now() >= aPrazo)
                return Leitura::Prazo;
            // The empty pipe is polled every millisecond, so the deadline is kept to about that
            // step.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        DWORD lidos = 0;
        // Asking no more than is waiting keeps ReadFile from blocking.
        const DWORD pedir = static_cast<DWORD>(std::min<std::size_t>(aTamanho, disponiveis));
        if (!ReadFile(m_saida, aDestino, pedir, &lidos, nullptr) || lidos == 0)
            return Leitura::Fim;
        aDestino += lidos;
        aTamanho -= lidos;
    }
    return Leitura::Completa;
}

std::string TProcessoFilho::encerra()
{
    fecha(m_entrada);
    fecha(m_saida);
    if (!m_processo)
        return m_comoTerminou;
    // A child that ends within 100 ms keeps its own exit code; otherwise it is terminated with
    // code 1 and waited for without limit, so the description then reads "código de saída 1".
    if (WaitForSingleObject(m_processo, 100) != WAIT_OBJECT_0) {
        TerminateProcess(m_processo, 1);
        WaitForSingleObject(m_processo, INFINITE);
    }
    DWORD codigo = 0;
    GetExitCodeProcess(m_processo, &codigo);
    fecha(m_processo);
    return m_comoTerminou = descreve(codigo);
}
