/*
 * Runs the monitor cycle without a window. The constructor wires the cycle's sales, cancellation
 * and test steps to the passes and the log, and sends dropped failures to the error stream. inicia
 * reads the settings and starts the cycle. encerra stops it and emits encerrado either at once or,
 * through the ocioso handler, when the running pass or test run ends.
 */
#include "servico/ServicoMonitor.h"

#include "config/HelperIni.h"
#include "monitor/GravacaoForcada.h"
#include "monitor/TextoDoLog.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>

TServicoMonitor::TServicoMonitor(TEtapasDoMonitor aEtapas, ILogMonitor& aLog, std::FILE* aErros,
                                 QObject* aPai)
    : QObject(aPai)
    , m_etapas(std::move(aEtapas))
    , m_log(aLog)
    , m_erros(aErros)
{
    // m_etapas and m_log are declared before m_ciclo, so they are built before, and destroyed
    // after, the cycle whose steps call them.
    m_ciclo.defineEtapas([this] { m_etapas.doProcessaVendas(m_log); },
                         [this] { m_etapas.doProcessaCancelamentos(m_log); });
    m_ciclo.defineTeste([this] { m_etapas.doTestarAparelhos(m_log); });
    m_ciclo.defineAoDescartar([this](const QString& aMensagem) { reportaFalha(aMensagem); });
    ligaDespertador(m_ciclo, m_despertador, m_log);
    // This is the late path of encerra: ocioso after a stop means the last pass or test run has
    // just finished.
    connect(&m_ciclo, &TCicloMonitor::ocioso, this, [this] {
        if (m_encerrando)
            emit encerrado();
    });
}

void TServicoMonitor::inicia()
{
    const QString arquivo = THelperIni::caminhoDoArquivo();
    QFile configuracoes(arquivo);
    // An absent file silently means defaults; only a file that exists but cannot be opened is
    // reported.
    if (configuracoes.exists() && !configuracoes.open(QIODevice::ReadOnly))
        reportaFalha(QStringLiteral("Não foi possível ler %1: %2; valem os valores padrão")
                         .arg(QFileInfo(arquivo).absoluteFilePath(), configuracoes.errorString()));
    const qint32 intervalo = THelperIni::doLeInteger(ChavesIni::kSecaoConfiguracao,
                                                     ChavesIni::kIntervaloMonitoramento, 3);
    // A zero or negative interval is reported but still passed on; the cycle then never arms its
    // timer.
    if (intervalo <= 0)
        reportaFalha(QStringLiteral("INTERVALO_MONITORAMENTO é %1: nenhum monitoramento será "
                                    "feito")
                         .arg(intervalo));
    if (const std::optional<QString> aviso = avisoSemGravacaoForcada())
        reportaFalha(*aviso);
    m_ciclo.defineIntervalo(intervalo);
    m_ciclo.inicia();
}

void TServicoMonitor::encerra()
{
    if (m_encerrando)
        return;
    m_encerrando = true;
    m_ciclo.para();
    // When nothing is running, encerrado is emitted now; otherwise the ocioso handler emits it.
    if (!m_ciclo.passeEmAndamento() && !m_ciclo.testeEmAndamento())
        emit encerrado();
}

void TServicoMonitor::reportaFalha(const QString& aMensagem)
{
    // The mutex is static, so it is shared by every instance and whole messages from concurrent
    // callers stay apart.
    static QMutex trava;
    QByteArray bytes;
    for (const QString& linha : linhasDoLog(aMensagem))
        bytes += linha.toUtf8() + '\n';
    QMutexLocker travado(&trava);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), m_erros);
    std::fflush(m_erros);
}
