// The SAT library loader under Windows' own loader and calling conventions, 32-bit and 64-bit,
// against the echo DLLs built by the same cross-compiler (BibliotecaEco.cpp). Run under Wine by
// scripts/test-windows.
//
// Arguments: the folder that holds the test DLLs. With "--filho DLL cdecl|stdcall" the program
// instead runs rounds of calls in a child process and says by its exit code how they went.

#include "sat/driver/BibliotecaSat.h"
#include "tests/sat_driver32/ChamadasEco.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>
#include <windows.h>

namespace
{

int g_aprovados = 0;
int g_reprovados = 0;

void verifica(bool condicao, const std::string& descricao)
{
    if (condicao) {
        ++g_aprovados;
    } else {
        ++g_reprovados;
        std::printf("FAILED: %s\n", descricao.c_str());
    }
}

std::string minusculas(std::string texto)
{
    std::transform(texto.begin(), texto.end(), texto.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return texto;
}

bool contemAlguma(const std::string& texto, const std::string& alternativas)
{
    std::size_t inicio = 0;
    while (true) {
        const std::size_t fim = alternativas.find('|', inicio);
        if (texto.find(alternativas.substr(inicio, fim - inicio)) != std::string::npos)
            return true;
        if (fim == std::string::npos)
            return false;
        inicio = fim + 1;
    }
}

constexpr bool kDuasConvencoes = sizeof(void*) == 4;

const char* nome(ConvencaoChamada convencao)
{
    return convencao == ConvencaoChamada::Cdecl ? "cdecl" : "stdcall";
}

// --- binding -------------------------------------------------------------------------------------

void vinculaTodasAsFuncoes(const std::string& pasta)
{
    for (const auto& [dll, convencao] :
         {std::pair{"sateco_cdecl.dll", ConvencaoChamada::Cdecl},
          std::pair{"sateco_stdcall.dll", ConvencaoChamada::Stdcall}}) {
        const BibliotecaSat b(pasta + dll, convencao);
        bool todas = true;
        for (std::size_t i = 0; i < kQuantidadeFuncoesSat; ++i)
            todas = todas && b.exporta(static_cast<FuncaoSat>(i));
        verifica(todas, std::string(dll) + " binds all sixteen functions");
        verifica(b.ConsultarSAT(42) == "ConsultarSAT|42", std::string(dll) + " answers");
    }

    const BibliotecaSat semUltima(pasta + "sateco_sem_ultima.dll", ConvencaoChamada::Cdecl);
    verifica(!semUltima.exporta(FuncaoSat::ConsultarUltimaSessaoFiscal) &&
                 semUltima.exporta(FuncaoSat::TrocarCodigoDeAtivacao),
             "a DLL without ConsultarUltimaSessaoFiscal binds without it");
}

struct CasoDeFalha {
    std::string biblioteca;
    FalhaBibliotecaSat::Tipo tipo;
    std::string funcao;
    // Part of the loader's own words in lower case, Windows' or Wine's ("a|b": either); empty:
    // the path itself is the detail.
    std::string palavras;
};

void recusa(const CasoDeFalha& caso)
{
    try {
        BibliotecaSat b(caso.biblioteca, ConvencaoChamada::Cdecl);
        verifica(false, "bound " + caso.biblioteca);
    } catch (const FalhaBibliotecaSat& falha) {
        const std::string onde = caso.biblioteca + ": got " + falha.what();
        verifica(falha.tipo() == caso.tipo, onde + " (kind)");
        verifica(falha.funcao() == caso.funcao, onde + " (function " + caso.funcao + ")");
        if (caso.palavras.empty())
            verifica(falha.detalhe() == caso.biblioteca, onde + " (the path as detail)");
        else
            verifica(contemAlguma(minusculas(falha.detalhe()), caso.palavras),
                     onde + " (loader's words \"" + caso.palavras + "\")");
    }
}

void recusaOQueNaoVincula(const std::string& pasta)
{
    const std::string texto = pasta + "nao-e-biblioteca.dll";
    if (FILE* f = std::fopen(texto.c_str(), "wb")) {
        std::fputs("not a library", f);
        std::fclose(f);
    }
    std::vector<CasoDeFalha> casos = {
        {pasta + "ausente.dll", FalhaBibliotecaSat::Tipo::ArquivoNaoEncontrado, "", ""},
        {pasta + "ausente\\", FalhaBibliotecaSat::Tipo::ArquivoNaoEncontrado, "", ""},
        {"C:\\vorantis-nenhum\\SAT.DLL", FalhaBibliotecaSat::Tipo::ArquivoNaoEncontrado, "", ""},
        // LoadLibrary's failures, in the loader's words, before any function is looked up.
        {"vorantis-nenhum-sat.dll", FalhaBibliotecaSat::Tipo::BibliotecaNaoCarregada, "", "module"},
        {texto, FalhaBibliotecaSat::Tipo::BibliotecaNaoCarregada, "", "exe|win32"},
        // GetProcAddress's failure on the first function missing in the binding order.
        {pasta + "sateco_sem_bloquear.dll", FalhaBibliotecaSat::Tipo::FuncaoNaoCarregada,
         "BloquearSAT", "procedure"},
    };
    // 32-bit stdcall names are decorated ("AssociarAssinatura@16") unless the maker undecorates
    // them; the loader looks for the exact plain name and so refuses such a DLL.
    if (kDuasConvencoes)
        casos.push_back({pasta + "sateco_decorada.dll",
                         FalhaBibliotecaSat::Tipo::FuncaoNaoCarregada, "AssociarAssinatura",
                         "procedure"});
    for (const CasoDeFalha& caso : casos)
        recusa(caso);
}

// --- answers -------------------------------------------------------------------------------------

void respostasSobrevivemALiberacao(const std::string& pasta)
{
    BibliotecaSat b(pasta + "sateco_cdecl.dll", ConvencaoChamada::Cdecl);
    const std::string primeira = b.ConsultarSAT(1);
    // The DLL writes every answer into the same buffer.
    const std::string segunda = b.EnviarDadosVenda(2, "c", "<CFe/>");
    BibliotecaSat movida = std::move(b);
    verifica(!b.carregada() && movida.carregada(), "a move hands the DLL over");
    movida.libera();
    verifica(GetModuleHandleA("sateco_cdecl.dll") == nullptr, "libera unloads the DLL");
    verifica(primeira == "ConsultarSAT|1", "the first answer survives the next call and the "
                                           "release: got " +
                                               primeira);
    verifica(segunda == "EnviarDadosVenda|2|c|<CFe/>", "the second answer survives the release");
}

// --- calling conventions -------------------------------------------------------------------------

enum Saida : DWORD { Certo = 0, RespostaErrada = 3, NaoCarregou = 4, Quebrou = 5 };

LONG WINAPI terminaAoQuebrar(EXCEPTION_POINTERS*)
{
    TerminateProcess(GetCurrentProcess(), Quebrou);
    return EXCEPTION_EXECUTE_HANDLER;
}

// A binding in the wrong convention corrupts the stack, so the rounds run in a process of their
// own.
int rodaNoFilho(const std::string& biblioteca, ConvencaoChamada convencao)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(terminaAoQuebrar);
    try {
        const BibliotecaSat b(biblioteca, convencao);
        for (int rodada = 0; rodada < 200; ++rodada) {
            for (const ChamadaEco& chamada : chamadasEco(b, rodada)) {
                if (chamada.executa() != chamada.esperado)
                    return RespostaErrada;
            }
        }
    } catch (const FalhaBibliotecaSat&) {
        return NaoCarregou;
    }
    return Certo;
}

DWORD rodadasNoFilho(const std::string& biblioteca, ConvencaoChamada convencao)
{
    char programa[MAX_PATH];
    GetModuleFileNameA(nullptr, programa, MAX_PATH);
    std::string linha =
        std::string("\"") + programa + "\" --filho \"" + biblioteca + "\" " + nome(convencao);
    STARTUPINFOA inicio{};
    inicio.cb = sizeof inicio;
    PROCESS_INFORMATION processo{};
    if (!CreateProcessA(nullptr, linha.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &inicio, &processo))
        return 0xFFFFFFFF;
    if (WaitForSingleObject(processo.hProcess, 60000) == WAIT_TIMEOUT)
        TerminateProcess(processo.hProcess, Quebrou);
    DWORD saida = 0xFFFFFFFF;
    GetExitCodeProcess(processo.hProcess, &saida);
    CloseHandle(processo.hThread);
    CloseHandle(processo.hProcess);
    return saida;
}

// Whether a binding in one convention gets every answer right from a DLL built in another. On x64
// there is one convention and CHAMADA_DLL changes nothing. On 32-bit x86 a stdcall binding of a
// cdecl DLL leaves the arguments on the stack and breaks the caller; a cdecl binding of a stdcall
// DLL is repaired here, because mingw-w64 gives the loader's functions a frame pointer that
// restores the stack when they return (the Linux 32-bit build has none and breaks).
bool deveAcertar(ConvencaoChamada ligacao, ConvencaoChamada dll)
{
    return !kDuasConvencoes || ligacao == dll || ligacao == ConvencaoChamada::Cdecl;
}

void convencoes(const std::string& pasta)
{
    struct Biblioteca {
        std::string caminho;
        ConvencaoChamada convencao;
    };
    const Biblioteca bibliotecas[] = {{pasta + "sateco_cdecl.dll", ConvencaoChamada::Cdecl},
                                      {pasta + "sateco_stdcall.dll", ConvencaoChamada::Stdcall}};
    struct Caso {
        const char* chamadaDll;
        ConvencaoChamada esperada;
    };
    const Caso casos[] = {{"CODEC", ConvencaoChamada::Cdecl},
                          {"STDCALL", ConvencaoChamada::Stdcall},
                          {"codec", ConvencaoChamada::Stdcall},
                          {"", ConvencaoChamada::Stdcall}};
    for (const Caso& caso : casos) {
        const auto convencao = convencaoDoModelo(modeloDaChamada(caso.chamadaDll));
        verifica(convencao == caso.esperada, std::string("CHAMADA_DLL \"") + caso.chamadaDll +
                                                 "\" picks " + nome(caso.esperada));
        if (!convencao)
            continue;
        for (const Biblioteca& biblioteca : bibliotecas) {
            const DWORD saida = rodadasNoFilho(biblioteca.caminho, *convencao);
            const bool devia = deveAcertar(*convencao, biblioteca.convencao);
            verifica((saida == Certo) == devia,
                     std::string("CHAMADA_DLL \"") + caso.chamadaDll + "\" on the " +
                         nome(biblioteca.convencao) +
                         " DLL: " + (devia ? "expected right answers" : "expected a broken call") +
                         ", got exit " + std::to_string(saida));
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--filho")
        return rodaNoFilho(argv[2], std::string(argv[3]) == "cdecl" ? ConvencaoChamada::Cdecl
                                                                    : ConvencaoChamada::Stdcall);
    if (argc != 2) {
        std::printf("usage: %s <folder of the test DLLs>\n", argv[0]);
        return 2;
    }
    std::string pasta = argv[1];
    if (pasta.back() != '\\' && pasta.back() != '/')
        pasta += '\\';

    vinculaTodasAsFuncoes(pasta);
    recusaOQueNaoVincula(pasta);
    respostasSobrevivemALiberacao(pasta);
    convencoes(pasta);

    std::printf("%d passed, %d failed\n", g_aprovados, g_reprovados);
    return g_reprovados == 0 ? 0 : 1;
}
