/*
 * Loads a maker's SAT library through BibliotecaDinamica, looks up the sixteen exported names in
 * kNomes and keeps their addresses in m_funcoes by FuncaoSat index. Every public call goes through
 * chama, which takes the address for its FuncaoSat, sends it to the trampoline of the library's
 * convention and copies the answer. Moving hands the handle and the addresses over and leaves the
 * source empty; libera forgets the addresses before it closes the library. Two free functions also
 * map a device row's CHAMADA_DLL text to a driver model and a model to its convention.
 */
#include "sat/driver/BibliotecaSat.h"

#include "platform/BibliotecaDinamica.h"

#include <filesystem>
#include <utility>

// Only 32-bit x86 has two conventions; elsewhere both names mean the platform's one convention.
#if defined(__i386__) || defined(_M_IX86)
#if defined(_MSC_VER)
#define SAT_CDECL __cdecl
#define SAT_STDCALL __stdcall
#else
#define SAT_CDECL __attribute__((cdecl))
#define SAT_STDCALL __attribute__((stdcall))
#endif
#else
#define SAT_CDECL
#define SAT_STDCALL
#endif

namespace
{

// The index of each name is the FuncaoSat value with the same name, so this list must keep exactly
// the enum's order; the constructor binds m_funcoes[i] from kNomes[i].
constexpr std::array<const char*, kQuantidadeFuncoesSat> kNomes = {
    "AssociarAssinatura",
    "AtivarSAT",
    "AtualizarSoftwareSAT",
    "BloquearSAT",
    "CancelarUltimaVenda",
    "ComunicarCertificadoICPBRASIL",
    "ConfigurarInterfaceDeRede",
    "ConsultarNumeroSessao",
    "ConsultarSAT",
    "ConsultarStatusOperacional",
    "DesbloquearSAT",
    "EnviarDadosVenda",
    "ExtrairLogs",
    "TesteFimAFim",
    "TrocarCodigoDeAtivacao",
    "ConsultarUltimaSessaoFiscal",
};

// Each convention calls from a function of its own: GCC 12 merges two calls that differ only in
// their convention when they sit in one function, and every stdcall call then cleans up as cdecl.
// Clang's function sanitizer does not look at these calls: the library's functions are the maker's
// code, typed only by the ER-SAT signatures, and the conventions' tests bind them in the wrong
// convention on purpose.
#if defined(__GNUC__) && !defined(__clang__)
#define SAT_CHAMADA_ISOLADA __attribute__((noinline, noipa))
#elif defined(__GNUC__)
#define SAT_CHAMADA_ISOLADA __attribute__((noinline, no_sanitize("function")))
#else
#define SAT_CHAMADA_ISOLADA
#endif

// The pointer type is built from the argument types deduced at the call, so the types the wrappers
// pass (int or const char*) are the signature the library's function is called with.
template <typename... Argumentos>
SAT_CHAMADA_ISOLADA const char* chamaCdecl(void* endereco, Argumentos... argumentos)
{
    using Ponteiro = const char*(SAT_CDECL*)(Argumentos...);
    return reinterpret_cast<Ponteiro>(endereco)(argumentos...);
}

template <typename... Argumentos>
SAT_CHAMADA_ISOLADA const char* chamaStdcall(void* endereco, Argumentos... argumentos)
{
    using Ponteiro = const char*(SAT_STDCALL*)(Argumentos...);
    return reinterpret_cast<Ponteiro>(endereco)(argumentos...);
}

} // namespace

// Any text other than the exact "CODEC", the empty text included, gives the stdcall model.
TModeloSat modeloDaChamada(std::string_view chamadaDll)
{
    return chamadaDll == "CODEC" ? TModeloSat::satDinamico_cdecl : TModeloSat::satDinamico_stdcall;
}

// satNenhum, and any value the switch does not name, reaches the nullopt below.
std::optional<ConvencaoChamada> convencaoDoModelo(TModeloSat modelo)
{
    switch (modelo) {
    case TModeloSat::satDinamico_cdecl:
        return ConvencaoChamada::Cdecl;
    case TModeloSat::satDinamico_stdcall:
        return ConvencaoChamada::Stdcall;
    case TModeloSat::satNenhum:
        break;
    }
    return std::nullopt;
}

// No bounds check: funcao must be one of the sixteen FuncaoSat values, below
// kQuantidadeFuncoesSat.
const char* nomeDaFuncao(FuncaoSat funcao)
{
    return kNomes[static_cast<std::size_t>(funcao)];
}

// The message joins both parts when a function is named, e.g. "AtivarSAT: <loader text>", and is
// the bare detail when funcao is empty.
FalhaBibliotecaSat::FalhaBibliotecaSat(Tipo tipo, std::string funcao, std::string detalhe)
    : std::runtime_error(funcao.empty() ? detalhe : funcao + ": " + detalhe)
    , m_tipo(tipo)
    , m_funcao(std::move(funcao))
    , m_detalhe(std::move(detalhe))
{
}

BibliotecaSat::BibliotecaSat(const std::string& caminho, ConvencaoChamada convencao)
    : m_convencao(convencao)
{
    // Only a path with a folder part is checked here; the error_code overload makes a filesystem
    // error count as "not a regular file" instead of throwing, so it is reported as
    // ArquivoNaoEncontrado.
    if (BibliotecaDinamica::temPasta(caminho)) {
        std::error_code erro;
        if (!std::filesystem::is_regular_file(caminho, erro))
            throw FalhaBibliotecaSat(FalhaBibliotecaSat::Tipo::ArquivoNaoEncontrado, {}, caminho);
    }
    m_handle = BibliotecaDinamica::abre(caminho);
    // The loader's message is read right after the failed open, while it still describes that
    // failure.
    if (!m_handle)
        throw FalhaBibliotecaSat(FalhaBibliotecaSat::Tipo::BibliotecaNaoCarregada, {},
                                 BibliotecaDinamica::erro());
    // Lookups run in FuncaoSat order, so the exception names the first missing function in that
    // order.
    for (std::size_t i = 0; i < kNomes.size(); ++i) {
        m_funcoes[i] = BibliotecaDinamica::procura(m_handle, kNomes[i]);
        // A missing ConsultarUltimaSessaoFiscal leaves its slot null: exporta then answers false
        // and chama throws when it is called.
        const bool opcional = static_cast<FuncaoSat>(i) == FuncaoSat::ConsultarUltimaSessaoFiscal;
        if (!m_funcoes[i] && !opcional) {
            // The detail is taken before libera because libera calls the loader again.
            const std::string detalhe = BibliotecaDinamica::erro();
            // The constructor is about to throw, so the destructor will not run for this object;
            // without this call the opened handle would stay loaded.
            libera();
            throw FalhaBibliotecaSat(FalhaBibliotecaSat::Tipo::FuncaoNaoCarregada, kNomes[i],
                                     detalhe);
        }
    }
}

BibliotecaSat::~BibliotecaSat()
{
    libera();
}

// The source ends with a null handle and no addresses, so its destructor closes nothing the new
// object now owns.
BibliotecaSat::BibliotecaSat(BibliotecaSat&& outra) noexcept
    : m_handle(std::exchange(outra.m_handle, nullptr))
    , m_funcoes(std::exchange(outra.m_funcoes, {}))
    , m_convencao(outra.m_convencao)
{
}

BibliotecaSat& BibliotecaSat::operator=(BibliotecaSat&& outra) noexcept
{
    // Without the self-check, libera would close the very library this object was about to take
    // over.
    if (this != &outra) {
        // The library held so far is closed before the other one's handle and addresses are taken.
        libera();
        m_handle = std::exchange(outra.m_handle, nullptr);
        m_funcoes = std::exchange(outra.m_funcoes, {});
        m_convencao = outra.m_convencao;
    }
    return *this;
}

bool BibliotecaSat::exporta(FuncaoSat funcao) const noexcept
{
    return m_funcoes[static_cast<std::size_t>(funcao)] != nullptr;
}

void BibliotecaSat::libera() noexcept
{
    // The addresses are cleared before the handle is closed so that no entry points into an
    // unloaded library.
    m_funcoes = {};
    if (m_handle)
        BibliotecaDinamica::fecha(std::exchange(m_handle, nullptr));
}

template <typename... Argumentos>
std::string BibliotecaSat::chama(FuncaoSat funcao, Argumentos... argumentos) const
{
    void* endereco = m_funcoes[static_cast<std::size_t>(funcao)];
    // An unbound slot, either the optional function or an object with no library loaded, is
    // reported as FuncaoNaoCarregada with the text "function not bound" instead of being called.
    if (!endereco)
        throw FalhaBibliotecaSat(FalhaBibliotecaSat::Tipo::FuncaoNaoCarregada, nomeDaFuncao(funcao),
                                 "function not bound");
    // The convention is fixed when the library is bound; each branch goes through its own
    // non-inlined trampoline so the two call sites are not merged.
    const char* resposta = m_convencao == ConvencaoChamada::Stdcall
                               ? chamaStdcall(endereco, argumentos...)
                               : chamaCdecl(endereco, argumentos...);
    // The answer is copied at once, so the library's buffer is never kept; a null answer gives an
    // empty string.
    return resposta ? std::string(resposta) : std::string();
}

// Each wrapper passes its arguments unchanged and in the ER-SAT order, since their types and order
// are the signature chama calls with.
std::string BibliotecaSat::AssociarAssinatura(int sessao, const char* codigoDeAtivacao,
                                              const char* CNPJvalue,
                                              const char* assinaturaCNPJs) const
{
    return chama(FuncaoSat::AssociarAssinatura, sessao, codigoDeAtivacao, CNPJvalue,
                 assinaturaCNPJs);
}

std::string BibliotecaSat::AtivarSAT(int sessao, int subComando, const char* codigoDeAtivacao,
                                     const char* CNPJ, int cUF) const
{
    return chama(FuncaoSat::AtivarSAT, sessao, subComando, codigoDeAtivacao, CNPJ, cUF);
}

std::string BibliotecaSat::AtualizarSoftwareSAT(int sessao, const char* codigoDeAtivacao) const
{
    return chama(FuncaoSat::AtualizarSoftwareSAT, sessao, codigoDeAtivacao);
}

std::string BibliotecaSat::BloquearSAT(int sessao, const char* codigoDeAtivacao) const
{
    return chama(FuncaoSat::BloquearSAT, sessao, codigoDeAtivacao);
}

std::string BibliotecaSat::CancelarUltimaVenda(int sessao, const char* codigoDeAtivacao,
                                               const char* chave,
                                               const char* dadosCancelamento) const
{
    return chama(FuncaoSat::CancelarUltimaVenda, sessao, codigoDeAtivacao, chave,
                 dadosCancelamento);
}

std::string BibliotecaSat::ComunicarCertificadoICPBRASIL(int sessao, const char* codigoDeAtivacao,
                                                         const char* certificado) const
{
    return chama(FuncaoSat::ComunicarCertificadoICPBRASIL, sessao, codigoDeAtivacao, certificado);
}

std::string BibliotecaSat::ConfigurarInterfaceDeRede(int sessao, const char* codigoDeAtivacao,
                                                     const char* dadosConfiguracao) const
{
    return chama(FuncaoSat::ConfigurarInterfaceDeRede, sessao, codigoDeAtivacao, dadosConfiguracao);
}

std::string BibliotecaSat::ConsultarNumeroSessao(int sessao, const char* codigoDeAtivacao,
                                                 int cNumeroDeSessao) const
{
    return chama(FuncaoSat::ConsultarNumeroSessao, sessao, codigoDeAtivacao, cNumeroDeSessao);
}

std::string BibliotecaSat::ConsultarSAT(int sessao) const
{
    return chama(FuncaoSat::ConsultarSAT, sessao);
}

std::string BibliotecaSat::ConsultarStatusOperacional(int sessao,
                                                      const char* codigoDeAtivacao) const
{
    return chama(FuncaoSat::ConsultarStatusOperacional, sessao, codigoDeAtivacao);
}

std::string BibliotecaSat::DesbloquearSAT(int sessao, const char* codigoDeAtivacao) const
{
    return chama(FuncaoSat::DesbloquearSAT, sessao, codigoDeAtivacao);
}

std::string BibliotecaSat::EnviarDadosVenda(int sessao, const char* codigoDeAtivacao,
                                            const char* dadosVenda) const
{
    return chama(FuncaoSat::EnviarDadosVenda, sessao, codigoDeAtivacao, dadosVenda);
}

std::string BibliotecaSat::ExtrairLogs(int sessao, const char* codigoDeAtivacao) const
{
    return chama(FuncaoSat::ExtrairLogs, sessao, codigoDeAtivacao);
}

std::string BibliotecaSat::TesteFimAFim(int sessao, const char* codigoDeAtivacao,
                                        const char* dadosVenda) const
{
    return chama(FuncaoSat::TesteFimAFim, sessao, codigoDeAtivacao, dadosVenda);
}

std::string BibliotecaSat::TrocarCodigoDeAtivacao(int sessao, const char* codigoDeAtivacao,
                                                  int opcao, const char* novoCodigo,
                                                  const char* confNovoCodigo) const
{
    return chama(FuncaoSat::TrocarCodigoDeAtivacao, sessao, codigoDeAtivacao, opcao, novoCodigo,
                 confNovoCodigo);
}

// This is the only function the constructor lets be missing, so callers may check
// exporta(FuncaoSat::ConsultarUltimaSessaoFiscal) before calling it.
std::string BibliotecaSat::ConsultarUltimaSessaoFiscal(int sessao,
                                                       const char* codigoDeAtivacao) const
{
    return chama(FuncaoSat::ConsultarUltimaSessaoFiscal, sessao, codigoDeAtivacao);
}
