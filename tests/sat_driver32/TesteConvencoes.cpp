// Runs on 32-bit x86, where cdecl (the caller removes the arguments) and stdcall (the callee does)
// really differ. Every device-row CHAMADA_DLL value binds the echo library built in each
// convention; a binding in the library's own convention must get every answer right, a binding
// in the other one must not come through a run of calls.
//
// Arguments: the echo library built with cdecl, then the one built with stdcall.

#include "ChamadasEco.h"
#include "sat/driver/BibliotecaSat.h"

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#if !defined(__i386__)
#error "this test only means something on 32-bit x86"
#endif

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

enum Saida { Certo = 0, RespostaErrada = 3, NaoCarregou = 4 };

// In a child process, since a binding in the wrong convention corrupts the stack.
[[noreturn]] void rodaNoFilho(const std::string& biblioteca, ConvencaoChamada convencao)
{
    alarm(20);
    try {
        const BibliotecaSat b(biblioteca, convencao);
        for (int rodada = 0; rodada < 200; ++rodada) {
            for (const ChamadaEco& chamada : chamadasEco(b, rodada)) {
                if (chamada.executa() != chamada.esperado)
                    _exit(RespostaErrada);
            }
        }
    } catch (const FalhaBibliotecaSat&) {
        _exit(NaoCarregou);
    }
    _exit(Certo);
}

// Whether every call came through with its right answer.
bool rodadasCorretas(const std::string& biblioteca, ConvencaoChamada convencao, std::string& como)
{
    std::fflush(stdout);
    const pid_t filho = fork();
    if (filho == 0)
        rodaNoFilho(biblioteca, convencao);
    int estado = 0;
    waitpid(filho, &estado, 0);
    if (WIFSIGNALED(estado))
        como = "signal " + std::to_string(WTERMSIG(estado));
    else
        como = "exit " + std::to_string(WEXITSTATUS(estado));
    return WIFEXITED(estado) && WEXITSTATUS(estado) == Certo;
}

const char* nome(ConvencaoChamada convencao)
{
    return convencao == ConvencaoChamada::Cdecl ? "cdecl" : "stdcall";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::printf("usage: %s <cdecl library> <stdcall library>\n", argv[0]);
        return 2;
    }
    struct Biblioteca {
        std::string caminho;
        ConvencaoChamada convencao;
    };
    const Biblioteca bibliotecas[] = {{argv[1], ConvencaoChamada::Cdecl},
                                      {argv[2], ConvencaoChamada::Stdcall}};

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
            std::string como;
            const bool certo = rodadasCorretas(biblioteca.caminho, *convencao, como);
            const bool devia = *convencao == biblioteca.convencao;
            verifica(certo == devia,
                     std::string("CHAMADA_DLL \"") + caso.chamadaDll + "\" on the " +
                         nome(biblioteca.convencao) + " library: " +
                         (devia ? "expected right answers" : "expected a broken stack") + ", got " +
                         como);
        }
    }
    verifica(!convencaoDoModelo(TModeloSat::satNenhum), "satNenhum has no convention");

    std::printf("%d passed, %d failed\n", g_aprovados, g_reprovados);
    return g_reprovados == 0 ? 0 : 1;
}
