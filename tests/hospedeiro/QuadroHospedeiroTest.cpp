// The frames between the driver and its device host: every message survives the trip, and a
// payload cut short, padded or naming what does not exist is refused instead of read.
#include "sat/driver/QuadroHospedeiro.h"

#include <gtest/gtest.h>

using namespace QuadroHospedeiro;

namespace
{

// Shared by the round-trip test and the cut-payload test. The first argument is written as
// -2147483647 - 1 because the literal 2147483648 does not fit an int, so negating it would not
// give an int.
Chamada vendaDeExemplo()
{
    // Bytes of every value, a zero byte and a negative number included, to catch any text or
    // sign handling in the coding.
    std::string documento;
    for (int i = 0; i < 256; ++i)
        documento += static_cast<char>(i);
    return Chamada{FuncaoSat::EnviarDadosVenda,
                   "aparelho=900000001 cupom=7 sessao=123456",
                   {-2147483647 - 1, std::string("12345678"), documento}};
}

TEST(QuadroHospedeiro, EveryRequestComesBackAsItWasSent)
{
    // Liberacao has no fields, so for it only the variant index is compared below.
    const std::vector<std::pair<const char*, Pedido>> casos = {
        {"bind cdecl", Vinculo{"/opt/sat/libsat.so", ConvencaoChamada::Cdecl}},
        {"bind stdcall, empty path", Vinculo{"", ConvencaoChamada::Stdcall}},
        {"release", Liberacao{}},
        {"sale", vendaDeExemplo()},
        {"no arguments", Chamada{FuncaoSat::ConsultarUltimaSessaoFiscal, "", {}}},
    };
    for (const auto& [nome, pedido] : casos) {
        SCOPED_TRACE(nome);
        const Pedido lido = lePedido(codifica(pedido));
        // An ASSERT, so a wrong kind ends the case before std::get below could throw
        // bad_variant_access.
        ASSERT_EQ(lido.index(), pedido.index());
        if (const auto* v = std::get_if<Vinculo>(&pedido)) {
            EXPECT_EQ(std::get<Vinculo>(lido).caminho, v->caminho);
            EXPECT_EQ(std::get<Vinculo>(lido).convencao, v->convencao);
        } else if (const auto* c = std::get_if<Chamada>(&pedido)) {
            const Chamada& chamada = std::get<Chamada>(lido);
            EXPECT_EQ(chamada.funcao, c->funcao);
            EXPECT_EQ(chamada.identificacao, c->identificacao);
            EXPECT_EQ(chamada.argumentos, c->argumentos);
        }
    }
}

TEST(QuadroHospedeiro, EveryReplyComesBackAsItWasSent)
{
    const std::vector<std::pair<const char*, Resposta>> casos = {
        {"bound", Vinculado{0x7FFFu}},
        {"released", Liberado{}},
        {"answer", RespostaDaBiblioteca{"123456|06000|0000|Emitido com sucesso|||"}},
        {"empty answer", RespostaDaBiblioteca{""}},
        {"missing file",
         FalhaDaBiblioteca{FalhaBibliotecaSat::Tipo::ArquivoNaoEncontrado, "", "/x/sat.so"}},
        {"missing function", FalhaDaBiblioteca{FalhaBibliotecaSat::Tipo::FuncaoNaoCarregada,
                                               "AtivarSAT", "undefined symbol: AtivarSAT"}},
        {"refused by the loader",
         FalhaDaBiblioteca{FalhaBibliotecaSat::Tipo::BibliotecaNaoCarregada, "",
                           "/x/sat.so: invalid ELF header"}},
        {"refused", PedidoInvalido{"frame ends early"}},
    };
    for (const auto& [nome, resposta] : casos) {
        SCOPED_TRACE(nome);
        const Resposta lida = leResposta(codifica(resposta));
        ASSERT_EQ(lida.index(), resposta.index());
        // Comparing the re-encoded bytes covers the fields not checked one by one, such as the
        // answer's text, the refusal's reason and the failing function's name.
        EXPECT_EQ(codifica(lida), codifica(resposta));
        if (const auto* f = std::get_if<FalhaDaBiblioteca>(&resposta)) {
            EXPECT_EQ(std::get<FalhaDaBiblioteca>(lida).tipo, f->tipo);
            EXPECT_EQ(std::get<FalhaDaBiblioteca>(lida).detalhe, f->detalhe);
        }
    }
    // Checks the decoded mask itself, since a coding that wrote and read it wrongly in the same
    // way would still pass the byte comparison above.
    EXPECT_EQ(std::get<Vinculado>(leResposta(codifica(Vinculado{0x7FFFu}))).exportadas, 0x7FFFu);
}

TEST(QuadroHospedeiro, APayloadCutAnywhereOrPaddedIsRefused)
{
    const std::string inteiro = codifica(vendaDeExemplo());
    // Every prefix, from empty to one byte short, must throw. With a 256-byte document this
    // crosses every field boundary of the payload.
    for (std::size_t tamanho = 0; tamanho < inteiro.size(); ++tamanho) {
        SCOPED_TRACE(tamanho);
        EXPECT_THROW(lePedido(std::string_view(inteiro).substr(0, tamanho)), QuadroInvalido);
    }
    // One extra trailing byte is refused too, so the reader must use up exactly the payload it is
    // given.
    EXPECT_THROW(lePedido(inteiro + '\0'), QuadroInvalido);
    const std::string resposta = codifica(RespostaDaBiblioteca{"abc"});
    for (std::size_t tamanho = 0; tamanho < resposta.size(); ++tamanho)
        EXPECT_THROW(leResposta(std::string_view(resposta).substr(0, tamanho)), QuadroInvalido);
}

TEST(QuadroHospedeiro, UnknownKindsFunctionsAndLengthsAreRefused)
{
    std::string funcaoDesconhecida = codifica(Chamada{FuncaoSat::ConsultarSAT, "", {1}});
    // The test relies on byte 1 of a call's payload carrying the function's index.
    // kQuantidadeFuncoesSat is one past the last valid index.
    funcaoDesconhecida[1] = static_cast<char>(kQuantidadeFuncoesSat);
    std::string convencaoDesconhecida = codifica(Vinculo{"a", ConvencaoChamada::Cdecl});
    // The test relies on the last byte of a bind payload carrying the convention.
    convencaoDesconhecida.back() = 'x';
    const std::vector<std::pair<const char*, std::string>> pedidos = {
        {"unknown request", "Z"},
        {"unknown function", funcaoDesconhecida},
        {"unknown convention", convencaoDesconhecida},
        {"reply instead of request", codifica(Liberado{})},
    };
    for (const auto& [nome, corpo] : pedidos) {
        SCOPED_TRACE(nome);
        EXPECT_THROW(lePedido(corpo), QuadroInvalido);
    }
    std::string falhaDesconhecida = codifica(FalhaDaBiblioteca{});
    falhaDesconhecida[1] = 'x';
    EXPECT_THROW(leResposta(falhaDesconhecida), QuadroInvalido);
    // The opposite direction: a request's payload given to leResposta.
    EXPECT_THROW(leResposta(codifica(Liberacao{})), QuadroInvalido);

    EXPECT_EQ(tamanhoDoCorpo(emQuadro(std::string(300, 'x'))), 300u);
    // The frame is a 4-byte little-endian length followed by the payload, so "ab" becomes 02 00 00
    // 00 'a' 'b'.
    EXPECT_EQ(emQuadro("ab"), std::string("\x02\x00\x00\x00"
                                          "ab",
                                          6));
    // Read little-endian, this header announces 0x04000001 = 67,108,865 bytes, which
    // tamanhoDoCorpo must refuse instead of returning.
    EXPECT_THROW(tamanhoDoCorpo(std::string("\x01\x00\x00\x04", 4)), QuadroInvalido);
}

TEST(QuadroHospedeiro, ACallWhoseArgumentsDoNotFitTheFunctionIsRefusedBeforeTheLibrary)
{
    // A default BibliotecaSat with nothing bound. executa must check the arguments against the
    // function before it touches the library, so each case below throws QuadroInvalido and never
    // FalhaBibliotecaSat.
    const BibliotecaSat nenhuma;
    const std::vector<std::pair<const char*, Chamada>> casos = {
        {"too few", Chamada{FuncaoSat::EnviarDadosVenda, "", {1, std::string("c")}}},
        {"too many", Chamada{FuncaoSat::ConsultarSAT, "", {1, 2}}},
        {"text for a number", Chamada{FuncaoSat::ConsultarSAT, "", {std::string("1")}}},
        {"number for a text", Chamada{FuncaoSat::ExtrairLogs, "", {1, 2}}},
    };
    for (const auto& [nome, chamada] : casos) {
        SCOPED_TRACE(nome);
        EXPECT_THROW(executa(nenhuma, chamada), QuadroInvalido);
    }
    // A call that fits reaches the loader, which has nothing bound.
    EXPECT_THROW(executa(nenhuma, Chamada{FuncaoSat::ConsultarSAT, "", {1}}), FalhaBibliotecaSat);
}

} // namespace
