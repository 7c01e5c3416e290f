// The 32-bit device host, started and driven by the 64-bit driver's client: every one of the
// sixteen functions reaches a 32-bit library of each calling convention with its arguments
// intact, and the answer comes back byte for byte.
#include "sat/driver/HospedeiroSat.h"

#include <gtest/gtest.h>

using namespace QuadroHospedeiro;

namespace
{

// The echo libraries answer with the function's name and each argument after a "|".
std::string eco(const Chamada& aChamada)
{
    std::string texto = nomeDaFuncao(aChamada.funcao);
    for (const Argumento& argumento : aChamada.argumentos) {
        texto += '|';
        if (const int* numero = std::get_if<int>(&argumento))
            texto += std::to_string(*numero);
        else
            texto += std::get<std::string>(argumento);
    }
    return texto;
}

std::vector<Chamada> todas(int aRodada)
{
    const int s = aRodada % 2 ? -aRodada : 999999 - aRodada;
    const std::string n = std::to_string(aRodada);
    const std::string cod = "ativ" + n;
    // Large enough to take many pipe writes, with every byte but zero (the library sees C text).
    std::string documento = "<CFe>";
    for (int i = 0; i < 200000; ++i)
        documento += static_cast<char>(1 + (i + aRodada) % 255);
    documento += "</CFe>";
    using F = FuncaoSat;
    return {
        {F::AssociarAssinatura, "", {s, cod, "cnpj" + n, std::string("sig")}},
        {F::AtivarSAT, "", {s, aRodada, cod, std::string("123"), -35}},
        {F::AtualizarSoftwareSAT, "", {s, cod}},
        {F::BloquearSAT, "", {s, cod}},
        {F::CancelarUltimaVenda, "", {s, cod, "CFe" + n, documento}},
        {F::ComunicarCertificadoICPBRASIL, "", {s, cod, "cert" + n}},
        {F::ConfigurarInterfaceDeRede, "", {s, cod, "<config>" + n}},
        {F::ConsultarNumeroSessao, "", {s, cod, 2147483647 - aRodada}},
        {F::ConsultarSAT, "", {s}},
        {F::ConsultarStatusOperacional, "", {s, cod}},
        {F::DesbloquearSAT, "", {s, cod}},
        {F::EnviarDadosVenda, "", {s, cod, documento}},
        {F::ExtrairLogs, "", {s, cod}},
        {F::TesteFimAFim, "", {s, cod, documento}},
        {F::TrocarCodigoDeAtivacao, "", {s, cod, 2, "novo" + n, "conf" + n}},
        {F::ConsultarUltimaSessaoFiscal, "", {s, cod}},
    };
}

TEST(Hospedeiro32, EveryFunctionCrossesTheFramingInBothConventions)
{
    const std::vector<std::pair<const char*, Vinculo>> bibliotecas = {
        {"cdecl", Vinculo{VORANTIS_ECO32_CDECL, ConvencaoChamada::Cdecl}},
        {"stdcall", Vinculo{VORANTIS_ECO32_STDCALL, ConvencaoChamada::Stdcall}},
    };
    TIsolamento isolamento;
    isolamento.ativo = true;
    isolamento.programa = QStringLiteral(VORANTIS_SAT_HOST32);
    isolamento.numeroSerie = QStringLiteral("900000032");
    isolamento.tempoLimite = std::chrono::seconds(60);
    for (const auto& [nome, vinculo] : bibliotecas) {
        SCOPED_TRACE(nome);
        THospedeiroSat hospedeiro(isolamento);
        EXPECT_EQ(hospedeiro.vincula(vinculo), (1u << kQuantidadeFuncoesSat) - 1);
        // Several rounds: a call in the wrong convention corrupts the stack and shows up in the
        // calls that follow it.
        for (int rodada = 1; rodada <= 3; ++rodada) {
            for (const Chamada& chamada : todas(rodada)) {
                SCOPED_TRACE(nomeDaFuncao(chamada.funcao));
                EXPECT_EQ(hospedeiro.chama(chamada), eco(chamada));
            }
        }
        hospedeiro.libera();
        EXPECT_THROW(hospedeiro.chama(todas(1)[8]), FalhaBibliotecaSat)
            << "a released library still answered";
        EXPECT_FALSE(hospedeiro.quebrado());
    }
}

TEST(Hospedeiro32, ALibraryThatCannotBeBoundIsReportedAsInProcess)
{
    TIsolamento isolamento;
    isolamento.ativo = true;
    isolamento.programa = QStringLiteral(VORANTIS_SAT_HOST32);
    THospedeiroSat hospedeiro(isolamento);
    try {
        hospedeiro.vincula(Vinculo{"/nao/existe/libsat.so", ConvencaoChamada::Cdecl});
        FAIL() << "bound a missing file";
    } catch (const FalhaBibliotecaSat& e) {
        EXPECT_EQ(e.tipo(), FalhaBibliotecaSat::Tipo::ArquivoNaoEncontrado);
        EXPECT_EQ(e.detalhe(), "/nao/existe/libsat.so");
    }
    // A library without the SAT functions: the first one missing is named.
    try {
        hospedeiro.vincula(Vinculo{"libc.so.6", ConvencaoChamada::Cdecl});
        FAIL() << "libc has no SAT functions";
    } catch (const FalhaBibliotecaSat& e) {
        EXPECT_EQ(e.tipo(), FalhaBibliotecaSat::Tipo::FuncaoNaoCarregada);
        EXPECT_EQ(e.funcao(), "AssociarAssinatura");
    }
    EXPECT_FALSE(hospedeiro.quebrado());
}

} // namespace
