// vorantis-sat-host: serves one maker's SAT library to its parent over standard input and output,
// one call at a time, so that a library that crashes or hangs takes only this process down.
// Usage: vorantis-sat-host [folder of crash reports]
#include "platform/GuardaDeFalhaFatal.h"
#include "sat/driver/QuadroHospedeiro.h"
#include "sat/hospedeiro/CanalPadrao.h"

#include <cstdio>
#include <cstring>

#ifndef _WIN32
#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>
#endif

using namespace QuadroHospedeiro;

// The Windows test build of the host is a project of its own, without the version.
#ifndef VORANTIS_VERSION
#define VORANTIS_VERSION "(sem versão)"
#endif

namespace
{

Resposta atende(BibliotecaSat& aBiblioteca, const Pedido& aPedido)
{
    return std::visit(Visitas{
                          [&](const Vinculo& v) -> Resposta {
                              aBiblioteca.libera();
                              aBiblioteca = BibliotecaSat(v.caminho, v.convencao);
                              Vinculado vinculado;
                              for (std::size_t i = 0; i < kQuantidadeFuncoesSat; ++i)
                                  if (aBiblioteca.exporta(static_cast<FuncaoSat>(i)))
                                      vinculado.exportadas |= 1u << i;
                              return vinculado;
                          },
                          [&](const Liberacao&) -> Resposta {
                              aBiblioteca.libera();
                              return Liberado{};
                          },
                          [&](const Chamada& c) -> Resposta {
                              const GuardaDeFalhaFatal::TChamada guarda(nomeDaFuncao(c.funcao),
                                                                        c.identificacao);
                              return RespostaDaBiblioteca{executa(aBiblioteca, c)};
                          },
                      },
                      aPedido);
}

#ifndef _WIN32
// A stop request (Ctrl-C, or the service manager signalling every process of the unit) is for the
// monitor: it stores the coupon in hand, whose call may be running here, and then closes this
// host's input. And a host outlives nothing: once its monitor is gone (this process was handed to
// another parent), so is a call it was waiting on. Watched from a thread of its own, since the
// main thread may be inside the library, and by process rather than by the thread that started
// the host, which may end long before the monitor does.
void segueOMonitor()
{
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGTERM, SIG_IGN);
    const pid_t monitor = ::getppid();
    std::thread([monitor] {
        while (::getppid() == monitor)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::_exit(0);
    }).detach();
}
#endif

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::puts("uso: vorantis-sat-host [PASTA-DE-RELATORIOS]\n"
                  "Atende a biblioteca de um aparelho SAT para o Vorantis pela entrada e pela "
                  "saída padrão;\nquem o inicia é o próprio Vorantis (ISOLAR_APARELHOS=1).");
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("vorantis-sat-host " VORANTIS_VERSION);
        return 0;
    }
#ifndef _WIN32
    segueOMonitor();
#endif
    if (argc > 1)
        GuardaDeFalhaFatal::instala(argv[1]);
    CanalPadrao canal;
    BibliotecaSat biblioteca;
    for (;;) {
        std::optional<std::string> corpo;
        try {
            corpo = canal.recebe();
        } catch (const QuadroInvalido& e) {
            std::fprintf(stderr, "vorantis-sat-host: %s\n", e.what());
            return 2;
        }
        if (!corpo)
            return 0;
        Resposta resposta;
        try {
            resposta = atende(biblioteca, lePedido(*corpo));
        } catch (const FalhaBibliotecaSat& e) {
            resposta = FalhaDaBiblioteca{e.tipo(), e.funcao(), e.detalhe()};
        } catch (const std::exception& e) {
            resposta = PedidoInvalido{e.what()};
        }
        if (!canal.envia(codifica(resposta)))
            return 0;
    }
}
