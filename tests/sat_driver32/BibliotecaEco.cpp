// A SAT library for the loader's tests on 32-bit x86 and on Windows: every function answers with
// its own name and the arguments it received, joined by "|". Built once in each calling
// convention, and on Windows also without BloquearSAT (SEM_BLOQUEAR) and without
// ConsultarUltimaSessaoFiscal (SEM_ULTIMA_SESSAO). The answer lives in one buffer of the library
// that every call overwrites and unloading frees, as in makers' libraries.
#include <string>
#include <type_traits>

// Only 32-bit x86 has two conventions.
#if !defined(__i386__)
#define CONVENCAO
#elif defined(ECO_STDCALL)
#define CONVENCAO __attribute__((stdcall))
#else
#define CONVENCAO __attribute__((cdecl))
#endif

#ifdef _WIN32
#define VISIVEL __declspec(dllexport)
#else
#define VISIVEL __attribute__((visibility("default")))
#endif

#define EXPORTA extern "C" VISIVEL const char* CONVENCAO

namespace
{

std::string g_resposta;

void junta(std::string&) {}

template <typename Primeiro, typename... Resto>
void junta(std::string& texto, Primeiro primeiro, Resto... resto)
{
    texto += '|';
    if constexpr (std::is_same_v<Primeiro, int>)
        texto += std::to_string(primeiro);
    else
        texto += primeiro ? primeiro : "(null)";
    junta(texto, resto...);
}

template <typename... Argumentos> const char* responde(const char* nome, Argumentos... argumentos)
{
    g_resposta = nome;
    junta(g_resposta, argumentos...);
    return g_resposta.c_str();
}

} // namespace

EXPORTA AssociarAssinatura(int s, const char* c, const char* v, const char* a)
{
    return responde("AssociarAssinatura", s, c, v, a);
}
EXPORTA AtivarSAT(int s, int sub, const char* c, const char* cnpj, int uf)
{
    return responde("AtivarSAT", s, sub, c, cnpj, uf);
}
EXPORTA AtualizarSoftwareSAT(int s, const char* c)
{
    return responde("AtualizarSoftwareSAT", s, c);
}
#ifndef SEM_BLOQUEAR
EXPORTA BloquearSAT(int s, const char* c)
{
    return responde("BloquearSAT", s, c);
}
#endif
EXPORTA CancelarUltimaVenda(int s, const char* c, const char* chave, const char* dados)
{
    return responde("CancelarUltimaVenda", s, c, chave, dados);
}
EXPORTA ComunicarCertificadoICPBRASIL(int s, const char* c, const char* cert)
{
    return responde("ComunicarCertificadoICPBRASIL", s, c, cert);
}
EXPORTA ConfigurarInterfaceDeRede(int s, const char* c, const char* dados)
{
    return responde("ConfigurarInterfaceDeRede", s, c, dados);
}
EXPORTA ConsultarNumeroSessao(int s, const char* c, int n)
{
    return responde("ConsultarNumeroSessao", s, c, n);
}
EXPORTA ConsultarSAT(int s)
{
    return responde("ConsultarSAT", s);
}
EXPORTA ConsultarStatusOperacional(int s, const char* c)
{
    return responde("ConsultarStatusOperacional", s, c);
}
EXPORTA DesbloquearSAT(int s, const char* c)
{
    return responde("DesbloquearSAT", s, c);
}
EXPORTA EnviarDadosVenda(int s, const char* c, const char* dados)
{
    return responde("EnviarDadosVenda", s, c, dados);
}
EXPORTA ExtrairLogs(int s, const char* c)
{
    return responde("ExtrairLogs", s, c);
}
EXPORTA TesteFimAFim(int s, const char* c, const char* dados)
{
    return responde("TesteFimAFim", s, c, dados);
}
EXPORTA TrocarCodigoDeAtivacao(int s, const char* c, int opcao, const char* novo, const char* conf)
{
    return responde("TrocarCodigoDeAtivacao", s, c, opcao, novo, conf);
}
#ifndef SEM_ULTIMA_SESSAO
EXPORTA ConsultarUltimaSessaoFiscal(int s, const char* c)
{
    return responde("ConsultarUltimaSessaoFiscal", s, c);
}
#endif
