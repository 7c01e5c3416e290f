/*
 * Encodes and decodes the messages between the driver and its device host, and runs a decoded call
 * on the library. Each body starts with a one-letter tag. Integers are four bytes, least
 * significant first, and a text is a four-byte length followed by its raw bytes. codifica writes
 * fields in the order lePedido and leResposta read them, so both sides must change together. The
 * readers reject unknown tags, short bodies and trailing bytes with QuadroInvalido.
 */
#include "sat/driver/QuadroHospedeiro.h"

#include <array>
#include <cstddef>

namespace QuadroHospedeiro
{

namespace
{

// The first byte of each frame's body, and of each argument of a call.
constexpr char kVinculo = 'V';
// Request tags are upper case and reply tags lower case; 'i' and 's' tag a call's arguments.
constexpr char kLiberacao = 'L';
constexpr char kChamada = 'C';
constexpr char kVinculado = 'v';
constexpr char kLiberado = 'l';
constexpr char kRespostaDaBiblioteca = 'r';
constexpr char kFalhaDaBiblioteca = 'f';
constexpr char kPedidoInvalido = 'e';
constexpr char kInteiro = 'i';
constexpr char kTexto = 's';

// Little-endian on any machine: 0x01020304 is written as 04 03 02 01.
void escreveU32(std::string& aDestino, std::uint32_t aValor)
{
    for (int i = 0; i < 4; ++i)
        aDestino += static_cast<char>((aValor >> (8 * i)) & 0xFFu);
}

// Example: "abc" becomes 03 00 00 00 'a' 'b' 'c'. The bytes are copied as they are, with no
// terminator and no change of encoding.
void escreveTexto(std::string& aDestino, const std::string& aTexto)
{
    escreveU32(aDestino, static_cast<std::uint32_t>(aTexto.size()));
    aDestino += aTexto;
}

// A failure's kind as one byte, so that the driver words a failure in the host as it words the
// same failure in its own process.
char codigoDaFalha(FalhaBibliotecaSat::Tipo aTipo)
{
    switch (aTipo) {
    case FalhaBibliotecaSat::Tipo::ArquivoNaoEncontrado:
        return 'a';
    case FalhaBibliotecaSat::Tipo::BibliotecaNaoCarregada:
        return 'b';
    case FalhaBibliotecaSat::Tipo::FuncaoNaoCarregada:
        return 'f';
    }
    // Reached only for a Tipo value outside the three listed.
    throw QuadroInvalido("unknown failure kind");
}

// The inverse of codigoDaFalha; the letters of the two switches must stay in step.
FalhaBibliotecaSat::Tipo tipoDaFalha(char aCodigo)
{
    switch (aCodigo) {
    case 'a':
        return FalhaBibliotecaSat::Tipo::ArquivoNaoEncontrado;
    case 'b':
        return FalhaBibliotecaSat::Tipo::BibliotecaNaoCarregada;
    case 'f':
        return FalhaBibliotecaSat::Tipo::FuncaoNaoCarregada;
    default:
        throw QuadroInvalido("unknown failure kind");
    }
}

// Reads a body front to back. Each read first checks that enough bytes remain, so a short body
// throws instead of reading past its end.
class Leitor final
{
public:
    explicit Leitor(std::string_view aCorpo)
        : m_corpo(aCorpo)
    {
    }

    char byte()
    {
        exige(1);
        return m_corpo[m_posicao++];
    }
    std::uint32_t u32()
    {
        exige(4);
        std::uint32_t valor = 0;
        // The inverse of escreveU32. The unsigned char cast keeps bytes above 0x7F from
        // sign-extending into the higher bits.
        for (int i = 0; i < 4; ++i)
            valor |= std::uint32_t(static_cast<unsigned char>(m_corpo[m_posicao++])) << (8 * i);
        return valor;
    }
    std::string texto()
    {
        // A declared length larger than what remains throws "frame ends early" before anything is
        // copied.
        const std::uint32_t tamanho = u32();
        exige(tamanho);
        std::string valor(m_corpo.substr(m_posicao, tamanho));
        m_posicao += tamanho;
        return valor;
    }
    // Called after the last field, so a body with extra bytes is rejected rather than read in
    // part.
    void fim() const
    {
        if (m_posicao != m_corpo.size())
            throw QuadroInvalido("trailing bytes in frame");
    }

private:
    void exige(std::size_t aBytes) const
    {
        // Subtracting avoids overflow in m_posicao + aBytes. m_posicao never passes the size, so
        // the difference cannot wrap.
        if (m_corpo.size() - m_posicao < aBytes)
            throw QuadroInvalido("frame ends early");
    }

    std::string_view m_corpo;
    std::size_t m_posicao = 0;
};

// A wrong type becomes QuadroInvalido naming the index. executa checks the argument count first,
// so at() stays in range there.
int inteiro(const Chamada& aChamada, std::size_t aIndice)
{
    const int* valor = std::get_if<int>(&aChamada.argumentos.at(aIndice));
    if (!valor)
        throw QuadroInvalido("argument " + std::to_string(aIndice) + " is not a number");
    return *valor;
}

// The pointer points into aChamada's string and is valid only while aChamada is unchanged.
const char* texto(const Chamada& aChamada, std::size_t aIndice)
{
    const std::string* valor = std::get_if<std::string>(&aChamada.argumentos.at(aIndice));
    if (!valor)
        throw QuadroInvalido("argument " + std::to_string(aIndice) + " is not a text");
    return valor->c_str();
}

// How many arguments each function takes, in FuncaoSat order.
constexpr std::array<std::size_t, kQuantidadeFuncoesSat> kAridade = {4, 5, 2, 2, 4, 3, 3, 3,
                                                                     1, 2, 2, 3, 2, 3, 5, 2};

} // namespace

// A Chamada is laid out as 'C', the function index as one byte, identificacao as a text, the
// argument count as one byte, then each argument tagged 'i' (four bytes) or 's' (a text).
std::string codifica(const Pedido& aPedido)
{
    std::string corpo;
    std::visit(Visitas{
                   [&](const Vinculo& v) {
                       corpo += kVinculo;
                       escreveTexto(corpo, v.caminho);
                       // 'c' for Cdecl and 's' otherwise; lePedido maps the letters back.
                       corpo += v.convencao == ConvencaoChamada::Cdecl ? 'c' : 's';
                   },
                   [&](const Liberacao&) { corpo += kLiberacao; },
                   [&](const Chamada& c) {
                       corpo += kChamada;
                       corpo += static_cast<char>(c.funcao);
                       escreveTexto(corpo, c.identificacao);
                       // The count travels as one byte, so a call carries at most 255 arguments.
                       corpo += static_cast<char>(c.argumentos.size());
                       for (const Argumento& argumento : c.argumentos) {
                           if (const int* numero = std::get_if<int>(&argumento)) {
                               corpo += kInteiro;
                               // A negative int travels as its two's-complement bits and comes
                               // back through lePedido's int cast: -1 is FF FF FF FF.
                               escreveU32(corpo, static_cast<std::uint32_t>(*numero));
                           } else {
                               corpo += kTexto;
                               escreveTexto(corpo, std::get<std::string>(argumento));
                           }
                       }
                   },
               },
               aPedido);
    return corpo;
}

std::string codifica(const Resposta& aResposta)
{
    std::string corpo;
    std::visit(Visitas{
                   [&](const Vinculado& v) {
                       corpo += kVinculado;
                       escreveU32(corpo, v.exportadas);
                   },
                   [&](const Liberado&) { corpo += kLiberado; },
                   [&](const RespostaDaBiblioteca& r) {
                       corpo += kRespostaDaBiblioteca;
                       escreveTexto(corpo, r.texto);
                   },
                   [&](const FalhaDaBiblioteca& f) {
                       // The kind letter after the 'f' tag may itself be 'f'; it is read by
                       // position, so the two do not clash.
                       corpo += kFalhaDaBiblioteca;
                       corpo += codigoDaFalha(f.tipo);
                       escreveTexto(corpo, f.funcao);
                       escreveTexto(corpo, f.detalhe);
                   },
                   [&](const PedidoInvalido& p) {
                       corpo += kPedidoInvalido;
                       escreveTexto(corpo, p.motivo);
                   },
               },
               aResposta);
    return corpo;
}

// An empty body throws "frame ends early" at the tag byte.
Pedido lePedido(std::string_view aCorpo)
{
    Leitor leitor(aCorpo);
    Pedido pedido;
    switch (leitor.byte()) {
    case kVinculo: {
        Vinculo vinculo;
        vinculo.caminho = leitor.texto();
        const char convencao = leitor.byte();
        if (convencao != 'c' && convencao != 's')
            throw QuadroInvalido("unknown calling convention");
        vinculo.convencao = convencao == 'c' ? ConvencaoChamada::Cdecl : ConvencaoChamada::Stdcall;
        pedido = std::move(vinculo);
        break;
    }
    case kLiberacao:
        pedido = Liberacao{};
        break;
    case kChamada: {
        Chamada chamada;
        // Read as unsigned, so a byte above 0x7F is 128 to 255 and fails the range check instead
        // of passing as a negative value.
        const auto funcao = static_cast<unsigned char>(leitor.byte());
        if (funcao >= kQuantidadeFuncoesSat)
            throw QuadroInvalido("unknown function " + std::to_string(funcao));
        chamada.funcao = static_cast<FuncaoSat>(funcao);
        chamada.identificacao = leitor.texto();
        const auto quantidade = static_cast<unsigned char>(leitor.byte());
        // Each argument is read with its own tag. Whether the arguments suit the function is
        // checked only by executa.
        for (unsigned i = 0; i < quantidade; ++i) {
            const char tipo = leitor.byte();
            if (tipo == kInteiro)
                chamada.argumentos.emplace_back(static_cast<int>(leitor.u32()));
            else if (tipo == kTexto)
                chamada.argumentos.emplace_back(leitor.texto());
            else
                throw QuadroInvalido("unknown argument type");
        }
        pedido = std::move(chamada);
        break;
    }
    default:
        throw QuadroInvalido("unknown request");
    }
    // Every request kind reaches this check, so even a Liberacao must be exactly its one tag byte.
    leitor.fim();
    return pedido;
}

Resposta leResposta(std::string_view aCorpo)
{
    Leitor leitor(aCorpo);
    Resposta resposta;
    switch (leitor.byte()) {
    case kVinculado:
        resposta = Vinculado{leitor.u32()};
        break;
    case kLiberado:
        resposta = Liberado{};
        break;
    case kRespostaDaBiblioteca:
        resposta = RespostaDaBiblioteca{leitor.texto()};
        break;
    case kFalhaDaBiblioteca: {
        FalhaDaBiblioteca falha;
        // An unknown kind letter throws, so the whole reply is rejected.
        falha.tipo = tipoDaFalha(leitor.byte());
        falha.funcao = leitor.texto();
        falha.detalhe = leitor.texto();
        resposta = std::move(falha);
        break;
    }
    case kPedidoInvalido:
        resposta = PedidoInvalido{leitor.texto()};
        break;
    default:
        throw QuadroInvalido("unknown reply");
    }
    leitor.fim();
    return resposta;
}

// Example: a 5-byte body becomes 05 00 00 00 followed by those 5 bytes.
std::string emQuadro(const std::string& aCorpo)
{
    std::string quadro;
    quadro.reserve(kTamanhoCabecalho + aCorpo.size());
    escreveU32(quadro, static_cast<std::uint32_t>(aCorpo.size()));
    quadro += aCorpo;
    return quadro;
}

std::uint32_t tamanhoDoCorpo(std::string_view aCabecalho)
{
    // Only the first four bytes are read, so a longer view is accepted and a shorter one throws
    // "frame ends early".
    Leitor leitor(aCabecalho.substr(0, kTamanhoCabecalho));
    const std::uint32_t tamanho = leitor.u32();
    if (tamanho > kMaiorQuadro)
        throw QuadroInvalido("frame of " + std::to_string(tamanho) + " bytes");
    return tamanho;
}

// aChamada.funcao must be below kQuantidadeFuncoesSat, as lePedido ensures, because it indexes
// kAridade. The count check keeps inteiro and texto in range, and their type checks match each
// argument to the library's parameter order.
std::string executa(const BibliotecaSat& aBiblioteca, const Chamada& aChamada)
{
    const auto indice = static_cast<std::size_t>(aChamada.funcao);
    // Example: ConsultarSAT is called below with one argument, so a Chamada for it carrying two
    // throws here before the library sees it.
    if (aChamada.argumentos.size() != kAridade[indice])
        throw QuadroInvalido(std::string(nomeDaFuncao(aChamada.funcao)) + " takes " +
                             std::to_string(kAridade[indice]) + " arguments");
    const Chamada& c = aChamada;
    switch (aChamada.funcao) {
    case FuncaoSat::AssociarAssinatura:
        return aBiblioteca.AssociarAssinatura(inteiro(c, 0), texto(c, 1), texto(c, 2), texto(c, 3));
    case FuncaoSat::AtivarSAT:
        return aBiblioteca.AtivarSAT(inteiro(c, 0), inteiro(c, 1), texto(c, 2), texto(c, 3),
                                     inteiro(c, 4));
    case FuncaoSat::AtualizarSoftwareSAT:
        return aBiblioteca.AtualizarSoftwareSAT(inteiro(c, 0), texto(c, 1));
    case FuncaoSat::BloquearSAT:
        return aBiblioteca.BloquearSAT(inteiro(c, 0), texto(c, 1));
    case FuncaoSat::CancelarUltimaVenda:
        return aBiblioteca.CancelarUltimaVenda(inteiro(c, 0), texto(c, 1), texto(c, 2),
                                               texto(c, 3));
    case FuncaoSat::ComunicarCertificadoICPBRASIL:
        return aBiblioteca.ComunicarCertificadoICPBRASIL(inteiro(c, 0), texto(c, 1), texto(c, 2));
    case FuncaoSat::ConfigurarInterfaceDeRede:
        return aBiblioteca.ConfigurarInterfaceDeRede(inteiro(c, 0), texto(c, 1), texto(c, 2));
    case FuncaoSat::ConsultarNumeroSessao:
        return aBiblioteca.ConsultarNumeroSessao(inteiro(c, 0), texto(c, 1), inteiro(c, 2));
    case FuncaoSat::ConsultarSAT:
        return aBiblioteca.ConsultarSAT(inteiro(c, 0));
    case FuncaoSat::ConsultarStatusOperacional:
        return aBiblioteca.ConsultarStatusOperacional(inteiro(c, 0), texto(c, 1));
    case FuncaoSat::DesbloquearSAT:
        return aBiblioteca.DesbloquearSAT(inteiro(c, 0), texto(c, 1));
    case FuncaoSat::EnviarDadosVenda:
        return aBiblioteca.EnviarDadosVenda(inteiro(c, 0), texto(c, 1), texto(c, 2));
    case FuncaoSat::ExtrairLogs:
        return aBiblioteca.ExtrairLogs(inteiro(c, 0), texto(c, 1));
    case FuncaoSat::TesteFimAFim:
        return aBiblioteca.TesteFimAFim(inteiro(c, 0), texto(c, 1), texto(c, 2));
    case FuncaoSat::TrocarCodigoDeAtivacao:
        return aBiblioteca.TrocarCodigoDeAtivacao(inteiro(c, 0), texto(c, 1), inteiro(c, 2),
                                                  texto(c, 3), texto(c, 4));
    case FuncaoSat::ConsultarUltimaSessaoFiscal:
        return aBiblioteca.ConsultarUltimaSessaoFiscal(inteiro(c, 0), texto(c, 1));
    }
    // Reached only for a funcao value outside the enumerators listed.
    throw QuadroInvalido("unknown function");
}

} // namespace QuadroHospedeiro
