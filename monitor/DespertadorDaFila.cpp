#include "monitor/DespertadorDaFila.h"

#include "data/ChavesConexao.h"
#include "data/Consulta.h"
#include "data/EventosFb.h"
#include "monitor/CicloMonitor.h"
#include "monitor/passes/LogSeguro.h"

#include <QTimer>
#include <optional>

namespace
{

// How often a registered interest checks its attachment, and an unregistered one tries again.
constexpr int kVerificacaoMs = 2000;

const QString kSqlGatilho = QStringLiteral(
    "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TR_TB_CUPOM_AVISO' AND "
    "COALESCE(RDB$TRIGGER_INACTIVE, 0) = 0");

const QString kLigados =
    QStringLiteral("Avisos da fila ligados: um cupom que entra na fila começa um passe na hora");
const QString kSemGatilho = QStringLiteral(
    "Avisos da fila sem efeito: o banco não tem o gatilho TR_TB_CUPOM_AVISO (o script "
    "upgrade-database o cria); a fila é lida a cada INTERVALO_MONITORAMENTO");

QString desligados(const std::exception& aMotivo)
{
    return QStringLiteral("Avisos da fila desligados (%1); a fila é lida a cada "
                          "INTERVALO_MONITORAMENTO até que voltem")
        .arg(QString::fromUtf8(aMotivo.what()).simplified());
}

} // namespace

// The part that lives on the listening thread.
class TEscutaDaFila final : public QObject
{
    Q_OBJECT

public:
    TEscutaDaFila()
        : m_eventos({QByteArrayLiteral("VORANTIS_FILA")},
                    [this] { QMetaObject::invokeMethod(this, &TEscutaDaFila::chegou); })
    {
        m_eventos.conexao().BeforeConnect = [](TConexao& aConexao) {
            ChavesConexao::configuraPeloIni(aConexao);
        };
        m_eventos.conexao().setConnectTimeout(3);
        m_gatilho.BeforeConnect = [](TConexao& aConexao) {
            ChavesConexao::configuraPeloIni(aConexao);
        };
        m_gatilho.setConnectTimeout(3);
        connect(&m_verificacao, &QTimer::timeout, this, &TEscutaDaFila::verifica);
    }

    void liga()
    {
        m_ligado = true;
        m_caiu = false;
        m_verificacao.start(kVerificacaoMs);
        registra();
    }

    void desliga()
    {
        m_ligado = false;
        m_verificacao.stop();
        m_eventos.fecha();
        m_gatilho.Close();
        // The monitor stopped: the operator knows. Started again, the listening says how it goes.
        m_situacao = TSituacao::Desconhecida;
        emit registroMudou(false);
    }

signals:
    void aviso();
    void registroMudou(bool aRegistrado);
    void situacaoMudou(const QString& aLinha);

private:
    enum class TSituacao { Desconhecida, Ligados, SemGatilho, Desligados };

    void registra()
    {
        try {
            m_eventos.registra();
        } catch (const std::exception& e) {
            m_caiu = true;
            informa(TSituacao::Desligados, desligados(e));
            return;
        }
        informaGatilho();
        emit registroMudou(true);
        if (std::exchange(m_caiu, false))
            emit aviso();
    }

    // Without the trigger nothing is ever announced and the queue waits for the timer, from about
    // a tenth of a second to the whole interval: the operator must be told. Asked on an
    // attachment of its own, since a statement on the listening one would attach again unseen
    // after a break and leave the interest on the dead attachment. While the trigger is missing
    // it is asked again at every check, so that a database upgraded meanwhile says so.
    void informaGatilho()
    {
        std::optional<bool> tem;
        try {
            TConsulta gatilho(m_gatilho);
            gatilho.setSQL(kSqlGatilho);
            gatilho.Le();
            tem = gatilho.Fields(0).AsInteger() > 0;
        } catch (const std::exception&) {
            m_gatilho.Close();
        }
        if (!tem) {
            // Not knowing is no reason to say the database lacks it: what was said stands.
            if (m_situacao == TSituacao::Ligados || m_situacao == TSituacao::SemGatilho)
                return;
            tem = true;
        }
        if (*tem)
            m_gatilho.Close();
        informa(*tem ? TSituacao::Ligados : TSituacao::SemGatilho, *tem ? kLigados : kSemGatilho);
    }

    // One line per change of how the listening goes, not one per attempt: a server that stays
    // away is retried every few seconds.
    void informa(TSituacao aSituacao, const QString& aLinha)
    {
        if (std::exchange(m_situacao, aSituacao) != aSituacao)
            emit situacaoMudou(aLinha);
    }

    void chegou()
    {
        if (!m_ligado || !m_eventos.registrado())
            return;
        try {
            if (m_eventos.renova())
                emit aviso();
        } catch (const std::exception& e) {
            perdeu(e);
        }
    }

    void verifica()
    {
        if (!m_ligado)
            return;
        if (!m_eventos.registrado()) {
            registra();
            return;
        }
        try {
            m_eventos.verifica();
        } catch (const std::exception& e) {
            perdeu(e);
            return;
        }
        if (m_situacao == TSituacao::SemGatilho)
            informaGatilho();
    }

    void perdeu(const std::exception& aMotivo)
    {
        m_eventos.fecha();
        m_caiu = true;
        informa(TSituacao::Desligados, desligados(aMotivo));
        emit registroMudou(false);
        registra();
    }

    TEventosFb m_eventos;
    TConexao m_gatilho;
    QTimer m_verificacao{this};
    bool m_ligado = false;
    bool m_caiu = false;
    TSituacao m_situacao = TSituacao::Desconhecida;
};

TDespertadorDaFila::TDespertadorDaFila(QObject* aPai)
    : QObject(aPai)
    , m_escuta(new TEscutaDaFila)
{
    m_thread.setObjectName(QStringLiteral("Avisos da fila"));
    m_escuta->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_escuta, &QObject::deleteLater);
    connect(m_escuta, &TEscutaDaFila::aviso, this, &TDespertadorDaFila::aviso);
    connect(m_escuta, &TEscutaDaFila::situacaoMudou, this, &TDespertadorDaFila::situacaoMudou);
    connect(m_escuta, &TEscutaDaFila::registroMudou, this, [this](bool aRegistrado) {
        m_registrado = aRegistrado;
        emit registroMudou(aRegistrado);
    });
    m_thread.start();
}

TDespertadorDaFila::~TDespertadorDaFila()
{
    QMetaObject::invokeMethod(
        m_escuta, [escuta = m_escuta] { escuta->desliga(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void TDespertadorDaFila::liga()
{
    QMetaObject::invokeMethod(m_escuta, [escuta = m_escuta] { escuta->liga(); });
}

void TDespertadorDaFila::desliga()
{
    QMetaObject::invokeMethod(m_escuta, [escuta = m_escuta] { escuta->desliga(); });
}

void ligaDespertador(TCicloMonitor& aCiclo, TDespertadorDaFila& aDespertador, ILogMonitor& aLog)
{
    QObject::connect(&aDespertador, &TDespertadorDaFila::situacaoMudou, &aDespertador,
                     [&aLog](const QString& aLinha) {
                         // Written from an event handler: a log that cannot take the line (a
                         // closed output) must not end the program.
                         TLogSeguro(aLog).doAdicionaLog(aLinha);
                     });
    QObject::connect(&aCiclo, &TCicloMonitor::monitorandoMudou, &aDespertador,
                     [&aDespertador](bool aMonitorando) {
                         if (aMonitorando)
                             aDespertador.liga();
                         else
                             aDespertador.desliga();
                     });
    QObject::connect(&aDespertador, &TDespertadorDaFila::aviso, &aCiclo, &TCicloMonitor::desperta);
    if (aCiclo.monitorando())
        aDespertador.liga();
}

#include "DespertadorDaFila.moc"
