#pragma once

#include "sat/driver/BibliotecaSat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// What a device host and its parent say to each other over the host's standard input and output.
// Every message is one frame: its length as four bytes, least significant first, then that many
// bytes. One request is answered by one reply before the next request is sent. Free of Qt, so
// that the host builds for 32-bit x86 as well.
namespace QuadroHospedeiro
{

// Far above any document a device takes or returns; a longer length means a broken stream.
inline constexpr std::uint32_t kMaiorQuadro = 64u * 1024u * 1024u;
inline constexpr std::size_t kTamanhoCabecalho = 4;

using Argumento = std::variant<int, std::string>;

struct Vinculo {
    std::string caminho;
    ConvencaoChamada convencao = ConvencaoChamada::Stdcall;
};

struct Liberacao {
};

struct Chamada {
    FuncaoSat funcao = FuncaoSat::ConsultarSAT;
    // The "campo=valor" pairs the host writes into a crash report of this call.
    std::string identificacao;
    std::vector<Argumento> argumentos;
};

using Pedido = std::variant<Vinculo, Liberacao, Chamada>;

// The library is bound; bit i set when function i is exported.
struct Vinculado {
    std::uint32_t exportadas = 0;
};

struct Liberado {
};

struct RespostaDaBiblioteca {
    std::string texto;
};

// The library refused: a bind that failed, or a function it does not export.
struct FalhaDaBiblioteca {
    FalhaBibliotecaSat::Tipo tipo = FalhaBibliotecaSat::Tipo::FuncaoNaoCarregada;
    std::string funcao;
    std::string detalhe;
};

// The host could not understand the request.
struct PedidoInvalido {
    std::string motivo;
};

using Resposta =
    std::variant<Vinculado, Liberado, RespostaDaBiblioteca, FalhaDaBiblioteca, PedidoInvalido>;

// One lambda per alternative of a Pedido or a Resposta, for std::visit. The deduction guide is
// spelled out: clang 14 does not deduce the arguments of an aggregate's template.
template <class... F> struct Visitas : F... {
    using F::operator()...;
};
template <class... F> Visitas(F...) -> Visitas<F...>;

// A frame's payload that cannot be read.
class QuadroInvalido : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The payloads, without the length.
std::string codifica(const Pedido& aPedido);
std::string codifica(const Resposta& aResposta);
Pedido lePedido(std::string_view aCorpo);
Resposta leResposta(std::string_view aCorpo);

// The length and the payload, ready to be written.
std::string emQuadro(const std::string& aCorpo);
// The payload's length read from the first four bytes; throws QuadroInvalido above kMaiorQuadro.
std::uint32_t tamanhoDoCorpo(std::string_view aCabecalho);

// Runs a call on a bound library; the arguments must match the function's own.
std::string executa(const BibliotecaSat& aBiblioteca, const Chamada& aChamada);

} // namespace QuadroHospedeiro
