#include "common/Erro.h"
#include "common/OpcoesDoPrograma.h"
#include "tools/pdv/Argumentos.h"
#include "tools/pdv/Comandos.h"
#include "tools/pdv/Saida.h"

#include <QCoreApplication>
#include <atomic>
#include <csignal>

namespace
{

std::atomic<bool> g_parar{false};

void aoInterromper(int)
{
    g_parar = true;
    // A second Ctrl-C ends the program at once.
    std::signal(SIGINT, SIG_DFL);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication aplicacao(argc, argv);
    if (const auto resposta = OpcoesDoPrograma::resposta(
            aplicacao.arguments(), QStringLiteral("vorantis-pdv"), textoDeUso())) {
        Saida::escreve(stdout, *resposta);
        return Saida::kFinalizado;
    }
    TArgumentosPdv argumentos;
    try {
        argumentos =
            leArgumentos(aplicacao.arguments().mid(1), qEnvironmentVariable(kVariavelDoToken));
    } catch (const EUso& e) {
        // Without arguments the usage is the answer; otherwise one line says what is wrong.
        if (aplicacao.arguments().size() <= 1)
            Saida::escreve(stderr, textoDeUso());
        else
            Saida::escreve(stderr, QStringLiteral("vorantis-pdv: ") + e.mensagem() + u'\n');
        return Saida::kFalha;
    }
    try {
        if (argumentos.comando != TArgumentosPdv::Comando::Carga)
            return Comandos::umCupom(argumentos);
        // After the first attachment: the Firebird client puts in a SIGINT handler of its own
        // then, which would end the connections instead of the inserting.
        return Comandos::carga(
            argumentos, [] { std::signal(SIGINT, aoInterromper); }, g_parar);
    } catch (const std::exception& e) {
        return Saida::falha(mensagemDe(e));
    }
}
