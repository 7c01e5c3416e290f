/*
 * Starts the queue monitor with an optional HTTP front beside it, after three extra ways out.
 * --novo-token is served and ends the process with its own code, an empty database password ends
 * it with the configuration exit code, and an embedded password only prints a warning. The
 * monitoring cycle's signals feed a TEstadoDoMonitor, which the front built from the settings
 * reads. A failure while building the front ends the process with 1. On shutdown the front is
 * destroyed first, then the cycle is waited for and the modules are released.
 */
#include "common/Erro.h"
#include "common/Memoria.h"
#include "common/OpcoesDoPrograma.h"
#include "config/HelperIni.h"
#include "data/ChavesConexao.h"
#include "http/EstadoDoMonitor.h"
#include "http/FrenteHttp.h"
#include "http/NovoToken.h"
#include "monitor/Modulos.h"
#include "monitor/PastaBaseDoInicio.h"
#include "monitor/SinaisDeParada.h"
#include "monitor/passes/Interrupcao.h"
#include "platform/AvisoDeParada.h"
#include "servico/LogFluxo.h"
#include "servico/ServicoMonitor.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace
{

const QString kUso = QStringLiteral(
    "uso: vorantisd [--pasta-base PASTA]\n"
    "     vorantisd --novo-token pdv|leitura [--arquivo ARQUIVO]\n"
    "Monitora a fila de cupons do banco de Config.ini (lido da pasta atual) e leva cada cupom a um "
    "aparelho SAT,\nsem janela; SIGINT ou SIGTERM encerram depois do cupom em mãos.\n"
    "  --pasta-base PASTA  pasta de logs e documentos (padrão: VORANTIS_BASE ou a pasta fixa)\n"
    "  --novo-token PAPEL  escreve um token novo da API HTTP e acrescenta o hash dele ao\n"
    "                      arquivo (padrão: TOKENS de [HTTP] em Config.ini)\n"
    "  --help              esta ajuda\n"
    "  --version           a versão\n");

// sysexits' EX_CONFIG: the unit does not restart a service that exits with it, since starting
// again cannot help until someone edits the settings.
constexpr int kSemConfiguracao = 78;

// An installation that has not given the service its database password yet; nothing to connect
// with, so nothing to start.
bool semSenha()
{
    // Any password origin other than Vazia counts as configured, so only an empty one stops the
    // start.
    if (ChavesConexao::origemDaSenha() != ChavesConexao::OrigemDaSenha::Vazia)
        return false;
    const QString linha =
        QStringLiteral(
            "vorantisd: a SENHA de [CONEXAO] em %1 está vazia; crie o usuário do "
            "serviço no banco (/usr/share/vorantis/scripts/create-service-user) ou ponha "
            "ali a senha dele. O serviço não foi iniciado\n")
            .arg(QFileInfo(THelperIni::caminhoDoArquivo()).absoluteFilePath());
    std::fputs(linha.toUtf8().constData(), stderr);
    return true;
}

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
    // atende gives no code when its option is absent. Otherwise the token request is settled here,
    // before the base folder and password checks, so a token can be made on an installation that
    // has no database password yet.
    if (const auto codigo = NovoToken::atende(aplicacao.arguments()))
        return *codigo;
    if (const QString erro = PastaBaseDoInicio::aplica(aplicacao.arguments()); !erro.isEmpty()) {
        std::fprintf(stderr, "%s\n", erro.toUtf8().constData());
        return 2;
    }
    if (semSenha())
        return kSemConfiguracao;
    // Only a warning: the service still starts with the embedded password.
    if (const auto aviso = ChavesConexao::avisoDaSenhaEmbutida())
        std::fprintf(stderr, "%s\n", aviso->toUtf8().constData());
    TSinaisDeParada sinais;
    TLogFluxo log(stdout);
    TServicoMonitor servico(etapasDoPrograma(), log, stderr);

    // The coupon in hand is finished; the rest of the queue waits for the next start.
    QObject::connect(&sinais, &TSinaisDeParada::paradaPedida, &servico, [&servico] {
        InterrupcaoDosPasses::pede();
        servico.encerra();
    });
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
    TEstadoDoMonitor estado;
    // 3 is the fallback handed to doLeInteger.
    estado.defineIntervalo(THelperIni::doLeInteger(ChavesIni::kSecaoConfiguracao,
                                                   ChavesIni::kIntervaloMonitoramento, 3));
    // These connections have no context object, so the lambdas run on whichever thread emits the
    // cycle's signals.
    QObject::connect(&servico.ciclo(), &TCicloMonitor::monitorandoMudou,
                     [&estado](bool aMonitorando) { estado.monitorando(aMonitorando); });
    QObject::connect(&servico.ciclo(), &TCicloMonitor::passeTerminou,
                     [&estado] { estado.passeTerminou(); });
    // May stay null; then no address is printed and the service runs without a front.
    std::unique_ptr<TFrenteHttp> frente;
    try {
        frente = TFrenteHttp::daConfiguracao(estado);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vorantisd: %s\n", mensagemDe(e).toUtf8().constData());
        // The modules already exist at this point, so they are released before the early exit.
        liberaModulos();
        return 1;
    }
    if (frente)
        std::printf("vorantisd: HTTP em %s\n", frente->endereco().texto().toUtf8().constData());
    // Flushed so the start-up lines reach a piped stdout before the loop starts.
    std::fflush(stdout);
    servico.inicia();
    aplicacao.exec();
    // The front goes first, while estado and the cycle it reads still exist. Then the cycle is
    // waited for and the modules are released.
    frente.reset();
    servico.ciclo().aguardaFim();
    liberaModulos();
    return 0;
}
