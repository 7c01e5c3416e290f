/*
 * Wakes the monitor cycle when the database posts the VORANTIS_FILA event. A listener object runs
 * on its own thread, holds the event registration and a 2 s timer: each tick checks a live
 * attachment or retries a failed registration. TDespertadorDaFila only forwards liga and desliga
 * to the listener through queued calls and relays its signals back, keeping the last registered
 * state. ligaDespertador ties it to a cycle: monitoring on or off starts or stops the listener,
 * each aviso calls desperta, and each status change becomes a log line.
 */
#include "app/DespertadorDaFila.h"

#include "app/CicloMonitor.h"
#include "app/LogMonitor.h"
#include "data/ChavesConexao.h"
#include "data/Consulta.h"
#include "data/EventosFb.h"

#include <QTimer>

namespace
{

// How often a registered interest checks its attachment, and an unregistered one tries again.
constexpr int kVerificacaoMs = 2000;

// Counts active triggers of that name; COALESCE counts a null inactive flag as active.
const QString kSqlGatilho = QStringLiteral(
    "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TR_TB_CUPOM_AVISO' AND "
    "COALESCE(RDB$TRIGGER_INACTIVE, 0) = 0");

const QString kLigados =
    QStringLiteral("Avisos da fila ligados: uma venda inserida começa um passe na hora ...");
const QString kSemGatilho =
    QStringLiteral("Avisos da fila sem efeito: o banco não tem o gatilho TR_TB_CUPOM_AVISO "
                   "(./scripts/upgrade-database o cria); a fila é lida a cada intervalo ...");

// simplified() folds the exception text's line breaks and runs of spaces into one line, so the
// status stays a single log line.
QString desligados(const std::exception& aMotivo)
{
    return QStringLiteral("Avisos da fila desligados (%1); a fila é lida a cada intervalo até que "
                          "voltem ...")
        .arg(QString::fromUtf8(aMotivo.what()).simplified());
}

} // namespace

// The part that lives on the listening thread.
class TEscutaDaFila final : public QObject
{
    Q_OBJECT

public:
    // invokeMethod with the default connection runs chegou on the listener's thread, queued when
    // the event callback arrives from another thread.
    TEscutaDaFila()
        : m_eventos({QByteArrayLiteral("VORANTIS_FILA")},
                    [this] { QMetaObject::invokeMethod(this, &TEscutaDaFila::chegou); })
    {
        // Runs when the event connection is about to connect, so each new attachment takes its
        // settings from the ini.
        m_eventos.conexao().BeforeConnect = [](TConexao& aConexao) {
            ChavesConexao::configuraPeloIni(aConexao);
        };
        m_eventos.conexao().setConnectTimeout(3);
        connect(&m_verificacao, &QTimer::timeout, this, &TEscutaDaFila::verifica);
    }

    // Clears m_caiu so a first successful registration emits no aviso. The timer starts before the
    // attempt, so a failed first try is retried on the next tick.
    void liga()
    {
        m_ligado = true;
        m_caiu = false;
        m_verificacao.start(kVerificacaoMs);
        registra();
    }

    // The timer stops before the registration closes, so no tick can register again.
    void desliga()
    {
        m_ligado = false;
        m_verificacao.stop();
        m_eventos.fecha();
        // Started again, the listening says again how it is.
        m_situacao.clear();
        // Sent even when no registration was held.
        emit registroMudou(false);
    }

signals:
    void aviso();
    void registroMudou(bool aRegistrado);
    void situacaoMudou(const QString& aLinha);

private:
    // A failure only marks m_caiu and reports; the timer retries it. The first success after a
    // failure emits one aviso, so whatever was posted while unregistered is read at once.
    void registra()
    {
        try {
            m_eventos.registra();
        } catch (const std::exception& e) {
            m_caiu = true;
            informa(desligados(e));
            return;
        }
        informa(temGatilho() ? kLigados : kSemGatilho);
        emit registroMudou(true);
        if (std::exchange(m_caiu, false))
            emit aviso();
    }

    // Events are ignored after desliga or while unregistered. An aviso goes out only when renova
    // returns true. A throw counts as a lost registration.
    void chegou()
    {
        if (!m_ligado || !m_eventos.registrado())
            return;
        try {
            if (m_eventos.renova())
                emit aviso();
        } catch (const std::exception&) {
            perdeu();
        }
    }

    // When unregistered, a tick retries the registration instead of checking the attachment.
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
        } catch (const std::exception&) {
            perdeu();
        }
    }

    // A database without the trigger never announces anything: the queue is then read at each
    // tick only, which the operator should know.
    bool temGatilho()
    {
        // Uses the event connection itself, just after it registered.
        try {
            TConsulta gatilho(m_eventos.conexao());
            gatilho.setSQL(kSqlGatilho);
            gatilho.Open();
            return gatilho.Fields(0).AsInteger() > 0;
        } catch (const std::exception&) {
            // Not knowing is no reason to say the database lacks it.
            return true;
        }
    }

    // One line per change of how the listening goes, not one per attempt.
    void informa(const QString& aLinha)
    {
        if (aLinha == m_situacao)
            return;
        m_situacao = aLinha;
        emit situacaoMudou(aLinha);
    }

    // Closes the broken registration and retries it at once. If that retry fails, the timer keeps
    // trying.
    void perdeu()
    {
        m_eventos.fecha();
        m_caiu = true;
        emit registroMudou(false);
        registra();
    }

    TEventosFb m_eventos;
    // A child of the listener, so it moves to the listener's thread with it and is destroyed with
    // it.
    QTimer m_verificacao{this};
    bool m_ligado = false;
    // True from a failed or lost registration until the next success.
    bool m_caiu = false;
    QString m_situacao;
};

// The listener is made without a parent because Qt refuses to move an object that has one.
TDespertadorDaFila::TDespertadorDaFila(QObject* aPai)
    : QObject(aPai)
    , m_escuta(new TEscutaDaFila)
{
    m_thread.setObjectName(QStringLiteral("Avisos da fila"));
    m_escuta->moveToThread(&m_thread);
    // The listener is deleted on its own thread once the thread's loop ends.
    connect(&m_thread, &QThread::finished, m_escuta, &QObject::deleteLater);
    connect(m_escuta, &TEscutaDaFila::aviso, this, &TDespertadorDaFila::aviso);
    connect(m_escuta, &TEscutaDaFila::situacaoMudou, this, &TDespertadorDaFila::situacaoMudou);
    // Queued across threads, so m_registrado is written only on this object's thread.
    connect(m_escuta, &TEscutaDaFila::registroMudou, this, [this](bool aRegistrado) {
        m_registrado = aRegistrado;
        emit registroMudou(aRegistrado);
    });
    m_thread.start();
}

TDespertadorDaFila::~TDespertadorDaFila()
{
    // Blocks until desliga has run on the listener's thread, so the registration is closed before
    // the thread stops. It must therefore not run on the listener's thread, where a blocking
    // queued call would deadlock.
    QMetaObject::invokeMethod(
        m_escuta, [escuta = m_escuta] { escuta->desliga(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void TDespertadorDaFila::liga()
{
    // Returns before the listener acts on it.
    QMetaObject::invokeMethod(m_escuta, [escuta = m_escuta] { escuta->liga(); });
}

void TDespertadorDaFila::desliga()
{
    QMetaObject::invokeMethod(m_escuta, [escuta = m_escuta] { escuta->desliga(); });
}

// The cycle is the context of the log connection, so that connection goes away with the cycle;
// aLog must outlive it.
void ligaDespertador(TCicloMonitor& aCiclo, TDespertadorDaFila& aDespertador, ILogMonitor& aLog)
{
    QObject::connect(&aDespertador, &TDespertadorDaFila::situacaoMudou, &aCiclo,
                     [&aLog](const QString& aLinha) { aLog.doAdicionaLog(aLinha); });
    QObject::connect(&aCiclo, &TCicloMonitor::monitorandoMudou, &aDespertador,
                     [&aDespertador](bool aMonitorando) {
                         if (aMonitorando)
                             aDespertador.liga();
                         else
                             aDespertador.desliga();
                     });
    QObject::connect(&aDespertador, &TDespertadorDaFila::aviso, &aCiclo, &TCicloMonitor::desperta);
    // monitorandoMudou fires only on a change, so a cycle already monitoring is started here.
    if (aCiclo.monitorando())
        aDespertador.liga();
}

#include "DespertadorDaFila.moc"
