#pragma once

#include "sat/driver/SatTipos.h"

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// A maker's SAT library, bound through the system loader, and the sixteen ER-SAT functions it
// exports. Free of Qt so that it also builds for 32-bit x86, where the calling convention of the
// functions matters.

enum class ConvencaoChamada { Cdecl, Stdcall };

// The device row's CHAMADA_DLL: exactly "CODEC" (case counts) is cdecl, any other text stdcall.
TModeloSat modeloDaChamada(std::string_view chamadaDll);

// The convention a driver model calls with; satNenhum binds nothing and has none.
std::optional<ConvencaoChamada> convencaoDoModelo(TModeloSat modelo);

// The functions in the order they are bound.
enum class FuncaoSat : std::size_t {
    AssociarAssinatura,
    AtivarSAT,
    AtualizarSoftwareSAT,
    BloquearSAT,
    CancelarUltimaVenda,
    ComunicarCertificadoICPBRASIL,
    ConfigurarInterfaceDeRede,
    ConsultarNumeroSessao,
    ConsultarSAT,
    ConsultarStatusOperacional,
    DesbloquearSAT,
    EnviarDadosVenda,
    ExtrairLogs,
    TesteFimAFim,
    TrocarCodigoDeAtivacao,
    ConsultarUltimaSessaoFiscal,
};

inline constexpr std::size_t kQuantidadeFuncoesSat = 16;

// The exported, undecorated name of a function.
const char* nomeDaFuncao(FuncaoSat funcao);

class FalhaBibliotecaSat : public std::runtime_error
{
public:
    enum class Tipo {
        ArquivoNaoEncontrado,   // the path names a folder and no file is there
        BibliotecaNaoCarregada, // the system loader refused the file, or found none by the name
        FuncaoNaoCarregada,     // the library lacks the function
    };

    FalhaBibliotecaSat(Tipo tipo, std::string funcao, std::string detalhe);

    Tipo tipo() const noexcept { return m_tipo; }
    // The function being bound when the failure happened; empty when no library was loaded.
    const std::string& funcao() const noexcept { return m_funcao; }
    // The loader's own words ("cannot open shared object file...").
    const std::string& detalhe() const noexcept { return m_detalhe; }

private:
    Tipo m_tipo;
    std::string m_funcao;
    std::string m_detalhe;
};

class BibliotecaSat final
{
public:
    BibliotecaSat() = default;
    // Loads the library and binds the sixteen functions in order; only ConsultarUltimaSessaoFiscal
    // may be missing. A path with a folder part must name an existing file; a bare name is found
    // by the system's library search. Throws FalhaBibliotecaSat at the first failure.
    BibliotecaSat(const std::string& caminho, ConvencaoChamada convencao);
    ~BibliotecaSat();

    BibliotecaSat(BibliotecaSat&& outra) noexcept;
    BibliotecaSat& operator=(BibliotecaSat&& outra) noexcept;
    BibliotecaSat(const BibliotecaSat&) = delete;
    BibliotecaSat& operator=(const BibliotecaSat&) = delete;

    bool carregada() const noexcept { return m_handle != nullptr; }
    bool exporta(FuncaoSat funcao) const noexcept;
    ConvencaoChamada convencao() const noexcept { return m_convencao; }

    // Unloads the library and forgets every function; nothing happens when none is loaded.
    void libera() noexcept;

    // Each call returns a copy of the library's answer (empty for a null answer). Calling a
    // function the library does not export throws FalhaBibliotecaSat.
    std::string AssociarAssinatura(int sessao, const char* codigoDeAtivacao, const char* CNPJvalue,
                                   const char* assinaturaCNPJs) const;
    std::string AtivarSAT(int sessao, int subComando, const char* codigoDeAtivacao,
                          const char* CNPJ, int cUF) const;
    std::string AtualizarSoftwareSAT(int sessao, const char* codigoDeAtivacao) const;
    std::string BloquearSAT(int sessao, const char* codigoDeAtivacao) const;
    std::string CancelarUltimaVenda(int sessao, const char* codigoDeAtivacao, const char* chave,
                                    const char* dadosCancelamento) const;
    std::string ComunicarCertificadoICPBRASIL(int sessao, const char* codigoDeAtivacao,
                                              const char* certificado) const;
    std::string ConfigurarInterfaceDeRede(int sessao, const char* codigoDeAtivacao,
                                          const char* dadosConfiguracao) const;
    std::string ConsultarNumeroSessao(int sessao, const char* codigoDeAtivacao,
                                      int cNumeroDeSessao) const;
    std::string ConsultarSAT(int sessao) const;
    std::string ConsultarStatusOperacional(int sessao, const char* codigoDeAtivacao) const;
    std::string DesbloquearSAT(int sessao, const char* codigoDeAtivacao) const;
    std::string EnviarDadosVenda(int sessao, const char* codigoDeAtivacao,
                                 const char* dadosVenda) const;
    std::string ExtrairLogs(int sessao, const char* codigoDeAtivacao) const;
    std::string TesteFimAFim(int sessao, const char* codigoDeAtivacao,
                             const char* dadosVenda) const;
    std::string TrocarCodigoDeAtivacao(int sessao, const char* codigoDeAtivacao, int opcao,
                                       const char* novoCodigo, const char* confNovoCodigo) const;
    std::string ConsultarUltimaSessaoFiscal(int sessao, const char* codigoDeAtivacao) const;

private:
    template <typename... Argumentos>
    std::string chama(FuncaoSat funcao, Argumentos... argumentos) const;

    void* m_handle = nullptr;
    std::array<void*, kQuantidadeFuncoesSat> m_funcoes{};
    ConvencaoChamada m_convencao = ConvencaoChamada::Stdcall;
};
