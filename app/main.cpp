#include "common/Erro.h"
#include "common/Memoria.h"
#include "common/OpcoesDoPrograma.h"
#include "config/HelperIni.h"
#include "data/ChavesConexao.h"
#include "gui/Estilo.h"
#include "gui/InstanciaUnica.h"
#include "gui/Principal.h"
#include "gui/ReportadorDeFalhas.h"
#include "gui/widgets/Mensagens.h"
#include "http/EstadoDoMonitor.h"
#include "http/FrenteHttp.h"
#include "monitor/CicloMonitor.h"
#include "monitor/Modulos.h"
#include "monitor/PastaBaseDoInicio.h"
#include "monitor/SinaisDeParada.h"

#include <cstdio>
#include <memory>

namespace
{

const QString kUso = QStringLiteral(
    "uso: vorantis [--pasta-base PASTA]\n"
    "A janela do Vorantis: monitora a fila de cupons do banco de Config.ini (lido da "
    "pasta atual)\ne leva cada cupom a um aparelho SAT.\n"
    "  --pasta-base PASTA  pasta de logs e documentos (padrão: VORANTIS_BASE ou a "
    "pasta fixa)\n"
    "  --help              esta ajuda\n"
    "  --version           a versão\n");

} // namespace

int main(int argc, char* argv[])
{
    // Answered before the window's application starts, which needs a display.
    if (const auto resposta =
            OpcoesDoPrograma::resposta(argc, argv, QStringLiteral("vorantis"), kUso)) {
        std::fputs(resposta->toUtf8().constData(), stdout);
        return 0;
    }
    fixaLimitesDeMemoria();
    TAplicacao aplicacao(argc, argv);
    // No display name: Qt would append it to every window's caption on X11.
    aplicacao.setApplicationName(QStringLiteral("Vorantis"));
    if (const QString erro = PastaBaseDoInicio::aplica(aplicacao.arguments()); !erro.isEmpty()) {
        Mensagens::erro(nullptr, erro);
        return 2;
    }

    TInstanciaUnica instancia;
    if (!instancia.tornaPrimeira())
        return 0;
    if (const auto aviso = ChavesConexao::avisoDaSenhaEmbutida())
        std::fprintf(stderr, "%s\n", aviso->toLocal8Bit().constData());

    aplicaEstilo(aplicacao);

    auto janela = std::make_unique<TfrmPrincipal>(etapasDoPrograma());
    frmPrincipal = janela.get();
    QObject::connect(&instancia, &TInstanciaUnica::restauracaoPedida, janela.get(),
                     &TfrmPrincipal::restaura);
    // At logout or shutdown the system asks the program to stop; it ends as "Fechar" does.
    TSinaisDeParada sinais;
    QObject::connect(&sinais, &TSinaisDeParada::paradaPedida, janela.get(),
                     &TfrmPrincipal::encerraPorSinal);
    if (!criaModulos(reportaFalha))
        return 1;

    TEstadoDoMonitor estado;
    estado.defineIntervalo(THelperIni::doLeInteger(ChavesIni::kSecaoConfiguracao,
                                                   ChavesIni::kIntervaloMonitoramento, 3));
    QObject::connect(&janela->ciclo(), &TCicloMonitor::monitorandoMudou,
                     [&estado](bool aMonitorando) { estado.monitorando(aMonitorando); });
    QObject::connect(&janela->ciclo(), &TCicloMonitor::passeTerminou,
                     [&estado] { estado.passeTerminou(); });
    // The window may have started monitoring as it was made.
    estado.monitorando(janela->monitorando());
    // The window runs without the front it cannot have rather than not at all.
    std::unique_ptr<TFrenteHttp> frente;
    try {
        frente = TFrenteHttp::daConfiguracao(estado);
    } catch (const std::exception& e) {
        Mensagens::erro(nullptr, mensagemDe(e));
    }

    janela->show();
    const int resultado = aplicacao.exec();
    frente.reset();
    janela->aguardaFimDoTrabalho();
    liberaModulos();
    return resultado;
}
