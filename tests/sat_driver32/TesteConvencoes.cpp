// Runs on 32-bit x86, where cdecl (the caller removes the arguments) and stdcall (the callee does)
// really differ. Every device-row CHAMADA_DLL value binds the echo library built in each
// convention; a binding in the library's own convention must get every answer right, a binding
// in the other one must not come through a run of calls.
//
// Arguments: the echo library built with cdecl, then the one built with stdcall.

#include "sat/driver/BibliotecaSat.h"

#include <cstdio>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

struct Chamada {
    std::string esperado;
    std::function<std::string()> executa;
};

// All sixteen functions, with arguments that differ on every round.
std::vector<Chamada> chamadas(const BibliotecaSat& b, int rodada)
{
    const int s = 100000 + rodada;
    const std::string n = std::to_string(rodada);
    const std::string sn = std::to_string(s);
    const std::string cod = "ativ" + n;
    const std::string doc = "<CFe>" + n + "</CFe>";
    return {
        {"AssociarAssinatura|" + sn + "|" + cod + "|cnpj" + n + "|sig",
         [&b, s, cod, n] {
             return b.AssociarAssinatura(s, cod.c_str(), ("cnpj" + n).c_str(), "sig");
         }},
        {"AtivarSAT|" + sn + "|1|" + cod + "|123|35",
         [&b, s, cod] {
             return b.AtivarSAT(s, 1, cod.c_str(), "123", 35);
         }},
        {"AtualizarSoftwareSAT|" + sn + "|" + cod,
         [&b, s, cod] {
             return b.AtualizarSoftwareSAT(s, cod.c_str());
         }},
        {"BloquearSAT|" + sn + "|" + cod,
         [&b, s, cod] {
             return b.BloquearSAT(s, cod.c_str());
         }},
        {"CancelarUltimaVenda|" + sn + "|" + cod + "|CFe" + n + "|" + doc,
         [&b, s, cod, n, doc] {
             return b.CancelarUltimaVenda(s, cod.c_str(), ("CFe" + n).c_str(), doc.c_str());
         }},
        {"ComunicarCertificadoICPBRASIL|" + sn + "|" + cod + "|cert",
         [&b, s, cod] {
             return b.ComunicarCertificadoICPBRASIL(s, cod.c_str(), "cert");
         }},
        {"ConfigurarInterfaceDeRede|" + sn + "|" + cod + "|<config/>",
         [&b, s, cod] {
             return b.ConfigurarInterfaceDeRede(s, cod.c_str(), "<config/>");
         }},
        {"ConsultarNumeroSessao|" + sn + "|" + cod + "|" + n,
         [&b, s, cod, rodada] {
             return b.ConsultarNumeroSessao(s, cod.c_str(), rodada);
         }},
        {"ConsultarSAT|" + sn,
         [&b, s] {
             return b.ConsultarSAT(s);
         }},
        {"ConsultarStatusOperacional|" + sn + "|" + cod,
         [&b, s, cod] {
             return b.ConsultarStatusOperacional(s, cod.c_str());
         }},
        {"DesbloquearSAT|" + sn + "|" + cod,
         [&b, s, cod] {
             return b.DesbloquearSAT(s, cod.c_str());
         }},
        {"EnviarDadosVenda|" + sn + "|" + cod + "|" + doc,
         [&b, s, cod, doc] {
             return b.EnviarDadosVenda(s, cod.c_str(), doc.c_str());
         }},
        {"ExtrairLogs|" + sn + "|" + cod,
         [&b, s, cod] {
             return b.ExtrairLogs(s, cod.c_str());
         }},
        {"TesteFimAFim|" + sn + "|" + cod + "|" + doc,
         [&b, s, cod, doc] {
             return b.TesteFimAFim(s, cod.c_str(), doc.c_str());
         }},
        {"TrocarCodigoDeAtivacao|" + sn + "|" + cod + "|2|novo|novo",
         [&b, s, cod] {
             return b.TrocarCodigoDeAtivacao(s, cod.c_str(), 2, "novo", "novo");
         }},
        {"ConsultarUltimaSessaoFiscal|" + sn + "|" + cod,
         [&b, s, cod] {
             return b.ConsultarUltimaSessaoFiscal(s, cod.c_str());
         }},
    };
}

enum Saida { Certo = 0, RespostaErrada = 3, NaoCarregou = 4 };

// In a child process, since a binding in the wrong convention corrupts the stack.
[[noreturn]] void rodaNoFilho(const std::string& biblioteca, ConvencaoChamada convencao)
{
    alarm(20);
    try {
        const BibliotecaSat b(biblioteca, convencao);
        for (int rodada = 0; rodada < 200; ++rodada) {
            for (const Chamada& chamada : chamadas(b, rodada)) {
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
