/*
 * Runs the coupon queue monitor as a windowless process. It first answers help and version, then
 * applies the base folder option, builds the stop-signal bridge, the stdout log and the service,
 * and enters the Qt event loop. A stop signal asks the passes to interrupt and the service to end,
 * and the service's encerrado signal quits the loop. Only after that does main wait for the
 * monitoring cycle to finish and release the modules. Failures raised while the modules are
 * created reach the service as messages and do not end the process.
 */
#include "app/Modulos.h"
#include "app/PastaBaseDoInicio.h"
#include "app/SinaisDeParada.h"
#include "app/passes/Interrupcao.h"
#include "app/servico/LogFluxo.h"
#include "app/servico/ServicoMonitor.h"
#include "common/Erro.h"
#include "common/Memoria.h"
#include "common/OpcoesDoPrograma.h"
#include "platform/AvisoDeParada.h"

#include <QCoreApplication>
#include <cstdio>

namespace
{

const QString kUso = QStringLiteral(
    "uso: vorantisd [--pasta-base PASTA]\n"
    "Monitora a fila de cupons do banco de Config.ini (lido da pasta atual) e leva cada cupom a um "
    "aparelho SAT,\nsem janela; SIGINT ou SIGTERM encerram depois do cupom em mãos.\n"
    "  --pasta-base PASTA  pasta de logs e documentos (padrão: VORANTIS_BASE ou a pasta fixa)\n"
    "  --help              esta ajuda\n"
    "  --version           a versão\n");

} // namespace

int main(int argc, char* argv[])
{
    fixaLimitesDeMemoria();
    // A closed output must not end the service: the write fails and the pass reports it.
    ignoraEscritaSemLeitor();
    QCoreApplication aplicacao(argc, argv);
    if (const auto resposta =
            OpcoesDoPrograma::resposta(aplicacao.arguments(), QStringLiteral("vorantisd"), kUso)) {
        std::fputs(resposta->toUtf8().constData(), stdout);
        return 0;
    }
    // aplica returns an empty string on success. Any message goes to stderr, and the process exits
    // with 2 before anything is built.
    if (const QString erro = PastaBaseDoInicio::aplica(aplicacao.arguments()); !erro.isEmpty()) {
        std::fprintf(stderr, "%s\n", erro.toUtf8().constData());
        return 2;
    }
    TSinaisDeParada sinais;
    TLogFluxo log(stdout);
    TServicoMonitor servico(etapasDoPrograma(), log, stderr);

    // The coupon in hand is finished; the rest of the queue waits for the next start.
    QObject::connect(&sinais, &TSinaisDeParada::paradaPedida, &servico, [&servico] {
        InterrupcaoDosPasses::pede();
        servico.encerra();
    });
    // Queued, so quit runs from the event loop and not inside whatever emitted encerrado.
    QObject::connect(&servico, &TServicoMonitor::encerrado, &aplicacao, &QCoreApplication::quit,
                     Qt::QueuedConnection);

    criaModulos([&servico](std::exception_ptr aFalha, const QString&) {
        try {
            std::rethrow_exception(aFalha);
        } catch (const std::exception& e) {
            servico.reportaFalha(mensagemDe(e));
        } catch (...) {
            servico.reportaFalha(QStringLiteral("Falha desconhecida"));
        }
        return true;
    });
    servico.inicia();
    aplicacao.exec();
    // exec returns only after quit. The cycle is then waited for, so it is done before
    // liberaModulos.
    servico.ciclo().aguardaFim();
    liberaModulos();
    return 0;
}
