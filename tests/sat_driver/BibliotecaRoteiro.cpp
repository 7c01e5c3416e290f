// A SAT library whose answers the test writes: each call takes the next queued answer, in which
// "{sessao}" becomes the session number the call received and "{consultada}" the session a
// ConsultarNumeroSessao asks for; "{nulo}" answers a null pointer. With nothing queued a call
// answers "{sessao}|<its success code>|OK||". Every call is recorded with its arguments.
// Built also without BloquearSAT and without ConsultarUltimaSessaoFiscal.
#include <deque>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

// Exports each function with C linkage and default visibility, so dlsym finds it by its plain
// name.
#define EXPORTA extern "C" __attribute__((visibility("default")))

namespace
{

// One mutex guards the queue, the call record and the last answer, which every export touches.
std::mutex g_trava;
std::deque<std::string> g_respostas;
std::vector<std::string> g_chamadas;
// Holds the last answer returned; the pointer handed to the caller stays valid only until the next
// call replaces it.
std::string g_resposta;

// Replaces every occurrence and resumes after the inserted value, so a value containing the mark
// is not scanned again; e.g. "{sessao}|x|{sessao}" with 7 becomes "7|x|7".
void troca(std::string& texto, const std::string& marca, const std::string& valor)
{
    for (auto onde = texto.find(marca); onde != std::string::npos;
         onde = texto.find(marca, onde + valor.size()))
        texto.replace(onde, marca.size(), valor);
}

// Ends the recursion once every argument has been appended.
void junta(std::string&) {}

template <typename Primeiro, typename... Resto>
void junta(std::string& texto, Primeiro primeiro, Resto... resto)
{
    texto += '|';
    // Ints are written in decimal and text pointers as they are, with null shown as (null); so
    // ConsultarSAT(9) records ConsultarSAT|9.
    if constexpr (std::is_same_v<Primeiro, int>)
        texto += std::to_string(primeiro);
    else
        texto += primeiro ? primeiro : "(null)";
    junta(texto, resto...);
}

template <typename... Argumentos>
const char* responde(const char* nome, const char* sucesso, int sessao, int consultada,
                     Argumentos... argumentos)
{
    std::lock_guard trava(g_trava);
    std::string chamada = nome;
    // The session is recorded first, then the arguments in order; the consulted session is
    // recorded only if the export also passes it as an argument.
    junta(chamada, sessao, argumentos...);
    g_chamadas.push_back(chamada);
    // An empty queue gives the default success answer, e.g. ConsultarSAT(5) answers 5|08000|OK||.
    if (g_respostas.empty()) {
        g_resposta = "{sessao}|" + std::string(sucesso) + "|OK||";
    } else {
        g_resposta = g_respostas.front();
        g_respostas.pop_front();
    }
    // Only an answer that is exactly {nulo} becomes null, and the call has already been recorded.
    if (g_resposta == "{nulo}")
        return nullptr;
    troca(g_resposta, "{sessao}", std::to_string(sessao));
    troca(g_resposta, "{consultada}", std::to_string(consultada));
    return g_resposta.c_str();
}

} // namespace

EXPORTA void Roteiro_Reinicia()
{
    std::lock_guard trava(g_trava);
    g_respostas.clear();
    g_chamadas.clear();
}

EXPORTA void Roteiro_Enfileira(const char* resposta)
{
    std::lock_guard trava(g_trava);
    g_respostas.emplace_back(resposta);
}

EXPORTA int Roteiro_TotalChamadas()
{
    std::lock_guard trava(g_trava);
    return int(g_chamadas.size());
}

EXPORTA const char* Roteiro_Chamada(int indice)
{
    std::lock_guard trava(g_trava);
    // at() throws std::out_of_range for an index past the end of the record.
    return g_chamadas.at(std::size_t(indice)).c_str();
}

EXPORTA const char* AssociarAssinatura(int s, const char* c, const char* v, const char* a)
{
    return responde("AssociarAssinatura", "13000", s, 0, c, v, a);
}
EXPORTA const char* AtivarSAT(int s, int sub, const char* c, const char* cnpj, int uf)
{
    return responde("AtivarSAT", "04000", s, 0, sub, c, cnpj, uf);
}
EXPORTA const char* AtualizarSoftwareSAT(int s, const char* c)
{
    return responde("AtualizarSoftwareSAT", "14000", s, 0, c);
}
#ifndef SEM_BLOQUEAR
EXPORTA const char* BloquearSAT(int s, const char* c)
{
    return responde("BloquearSAT", "16000", s, 0, c);
}
#endif
EXPORTA const char* CancelarUltimaVenda(int s, const char* c, const char* chave, const char* d)
{
    return responde("CancelarUltimaVenda", "07000", s, 0, c, chave, d);
}
EXPORTA const char* ComunicarCertificadoICPBRASIL(int s, const char* c, const char* cert)
{
    return responde("ComunicarCertificadoICPBRASIL", "05000", s, 0, c, cert);
}
EXPORTA const char* ConfigurarInterfaceDeRede(int s, const char* c, const char* d)
{
    return responde("ConfigurarInterfaceDeRede", "12000", s, 0, c, d);
}
EXPORTA const char* ConsultarNumeroSessao(int s, const char* c, int n)
{
    // n is passed both as the session to put in place of {consultada} and as a recorded argument.
    return responde("ConsultarNumeroSessao", "11000", s, n, c, n);
}
// The only export taking no activation code; its record is just the name and the session.
EXPORTA const char* ConsultarSAT(int s)
{
    return responde("ConsultarSAT", "08000", s, 0);
}
EXPORTA const char* ConsultarStatusOperacional(int s, const char* c)
{
    return responde("ConsultarStatusOperacional", "10000", s, 0, c);
}
EXPORTA const char* DesbloquearSAT(int s, const char* c)
{
    return responde("DesbloquearSAT", "17000", s, 0, c);
}
EXPORTA const char* EnviarDadosVenda(int s, const char* c, const char* d)
{
    return responde("EnviarDadosVenda", "06000", s, 0, c, d);
}
EXPORTA const char* ExtrairLogs(int s, const char* c)
{
    return responde("ExtrairLogs", "15000", s, 0, c);
}
EXPORTA const char* TesteFimAFim(int s, const char* c, const char* d)
{
    return responde("TesteFimAFim", "09000", s, 0, c, d);
}
EXPORTA const char* TrocarCodigoDeAtivacao(int s, const char* c, int o, const char* n,
                                           const char* k)
{
    return responde("TrocarCodigoDeAtivacao", "18000", s, 0, c, o, n, k);
}
#ifndef SEM_ULTIMA_SESSAO
EXPORTA const char* ConsultarUltimaSessaoFiscal(int s, const char* c)
{
    return responde("ConsultarUltimaSessaoFiscal", "19000", s, 0, c);
}
#endif
