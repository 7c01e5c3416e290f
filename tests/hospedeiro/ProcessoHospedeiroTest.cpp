// The device host as a process, driven over its pipes as the driver drives it, with the echo
// library bound: every byte of a long document crosses both ways (a pipe in text mode would turn
// "\n" into "\r\n" and stop at Ctrl+Z on Windows), a refused request leaves the host serving, and
// a length above the limit ends it without a reply. Free of Qt, so that scripts/test-windows runs
// the same cases on Windows under Wine. VORANTIS_SAT_HOST names the host, VORANTIS_ECO the echo
// library (cdecl).
#include "platform/ProcessoFilho.h"
#include "sat/driver/QuadroHospedeiro.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

using namespace QuadroHospedeiro;

namespace
{

constexpr auto kPrazo = std::chrono::seconds(60);

// Without Qt, so not the test support's folder: one under the system's temporary folder, removed
// with everything in it.
struct PastaTemporaria {
    PastaTemporaria()
        : caminho(std::filesystem::temp_directory_path() /
                  ("vorantis-hospedeiro-" +
                   std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())))
    {
        std::filesystem::create_directories(caminho);
    }
    ~PastaTemporaria() { std::filesystem::remove_all(caminho); }
    PastaTemporaria(const PastaTemporaria&) = delete;
    PastaTemporaria& operator=(const PastaTemporaria&) = delete;

    std::filesystem::path caminho;
};

class ProcessoHospedeiro : public ::testing::Test
{
protected:
    // One request's payload out, one reply in; throws when the host gives no whole reply.
    Resposta trocaCorpo(const std::string& aCorpo)
    {
        if (!hospedeiro.escreve(emQuadro(aCorpo)))
            throw std::runtime_error("the host no longer reads");
        const auto prazo = std::chrono::steady_clock::now() + kPrazo;
        char cabecalho[kTamanhoCabecalho];
        if (hospedeiro.le(cabecalho, sizeof cabecalho, prazo) != TProcessoFilho::Leitura::Completa)
            throw std::runtime_error("no reply from the host");
        std::string corpo(tamanhoDoCorpo(std::string_view(cabecalho, sizeof cabecalho)), '\0');
        if (hospedeiro.le(corpo.data(), corpo.size(), prazo) != TProcessoFilho::Leitura::Completa)
            throw std::runtime_error("the host's reply ends early");
        return leResposta(corpo);
    }
    Resposta troca(const Pedido& aPedido) { return trocaCorpo(codifica(aPedido)); }

    void vinculaEco()
    {
        const Resposta resposta = troca(Vinculo{VORANTIS_ECO, ConvencaoChamada::Cdecl});
        ASSERT_TRUE(std::holds_alternative<Vinculado>(resposta)) << resposta.index();
        EXPECT_EQ(std::get<Vinculado>(resposta).exportadas, (1u << kQuantidadeFuncoesSat) - 1);
    }

    TProcessoFilho hospedeiro{VORANTIS_SAT_HOST, {}};
};

TEST_F(ProcessoHospedeiro, EveryByteOfALongDocumentCrossesBothWays)
{
    ASSERT_NO_FATAL_FAILURE(vinculaEco());
    // Longer than any pipe's buffer, with every byte but zero (the library reads C text).
    std::string documento;
    for (int i = 0; i < 200000; ++i)
        documento += static_cast<char>(1 + i % 255);
    const Resposta venda =
        troca(Chamada{FuncaoSat::EnviarDadosVenda, "", {-7, std::string("12345678"), documento}});
    ASSERT_TRUE(std::holds_alternative<RespostaDaBiblioteca>(venda)) << venda.index();
    const std::string& eco = std::get<RespostaDaBiblioteca>(venda).texto;
    // Not EXPECT_EQ: a failure would print both documents.
    EXPECT_TRUE(eco == "EnviarDadosVenda|-7|12345678|" + documento) << eco.size() << " bytes back";

    EXPECT_TRUE(std::holds_alternative<Liberado>(troca(Liberacao{})));
    const Resposta depois = troca(Chamada{FuncaoSat::ConsultarSAT, "", {1}});
    ASSERT_TRUE(std::holds_alternative<FalhaDaBiblioteca>(depois)) << depois.index();
    EXPECT_EQ(std::get<FalhaDaBiblioteca>(depois).tipo,
              FalhaBibliotecaSat::Tipo::FuncaoNaoCarregada);
    EXPECT_EQ(std::get<FalhaDaBiblioteca>(depois).funcao, "ConsultarSAT");
}

TEST_F(ProcessoHospedeiro, ARefusedRequestIsAnsweredAndTheHostServesTheNextOne)
{
    const PastaTemporaria temporaria;
    const std::filesystem::path& pasta = temporaria.caminho;
    const std::string ausente = (pasta / "ausente" / "sat.dll").string();
    const std::string texto = (pasta / "texto.dll").string();
    std::ofstream(texto) << "not a library";

    using Tipo = FalhaBibliotecaSat::Tipo;
    struct Caso {
        const char* nome;
        std::string corpo;
        // A library's failure with an empty detail stands for the loader's own words.
        Resposta esperada;
    };
    const Caso casos[] = {
        {"missing file", codifica(Vinculo{ausente, ConvencaoChamada::Cdecl}),
         FalhaDaBiblioteca{Tipo::ArquivoNaoEncontrado, "", ausente}},
        {"not a library", codifica(Vinculo{texto, ConvencaoChamada::Cdecl}),
         FalhaDaBiblioteca{Tipo::BibliotecaNaoCarregada, "", ""}},
        {"arguments that do not fit", codifica(Chamada{FuncaoSat::ConsultarSAT, "", {}}),
         PedidoInvalido{"ConsultarSAT takes 1 arguments"}},
        {"unknown request", "Z", PedidoInvalido{"unknown request"}},
    };
    for (const auto& [nome, corpo, esperada] : casos) {
        SCOPED_TRACE(nome);
        ASSERT_NO_FATAL_FAILURE(vinculaEco());
        const Resposta resposta = trocaCorpo(corpo);
        ASSERT_EQ(resposta.index(), esperada.index());
        if (const auto* falha = std::get_if<FalhaDaBiblioteca>(&resposta)) {
            const auto& esperado = std::get<FalhaDaBiblioteca>(esperada);
            EXPECT_EQ(falha->tipo, esperado.tipo);
            EXPECT_EQ(falha->funcao, "");
            if (esperado.detalhe.empty())
                EXPECT_FALSE(falha->detalhe.empty());
            else
                EXPECT_EQ(falha->detalhe, esperado.detalhe);
        } else {
            EXPECT_EQ(std::get<PedidoInvalido>(resposta).motivo,
                      std::get<PedidoInvalido>(esperada).motivo);
        }
        ASSERT_NO_FATAL_FAILURE(vinculaEco());
        const Resposta seguinte = troca(Chamada{FuncaoSat::ConsultarSAT, "", {42}});
        ASSERT_TRUE(std::holds_alternative<RespostaDaBiblioteca>(seguinte)) << seguinte.index();
        EXPECT_EQ(std::get<RespostaDaBiblioteca>(seguinte).texto, "ConsultarSAT|42");
    }
}

TEST_F(ProcessoHospedeiro, ALengthAboveTheLimitEndsTheHostWithoutAReply)
{
    ASSERT_TRUE(hospedeiro.escreve(std::string(kTamanhoCabecalho, '\xFF')));
    char byte = 0;
    EXPECT_EQ(hospedeiro.le(&byte, 1, std::chrono::steady_clock::now() + kPrazo),
              TProcessoFilho::Leitura::Fim);
    // Its output ended as it exited, so the code is there to collect.
    EXPECT_EQ(hospedeiro.encerra(), "código de saída 2");
}

} // namespace
