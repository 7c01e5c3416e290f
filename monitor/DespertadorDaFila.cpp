#include "monitor/DespertadorDaFila.h"

#include "data/ChavesConexao.h"
#include "data/EventosFb.h"
#include "monitor/CicloMonitor.h"

#include <QTimer>

namespace
{

// How often a registered interest checks its attachment, and an unregistered one tries again.
constexpr int kVerificacaoMs = 2000;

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
        emit registroMudou(false);
    }

signals:
    void aviso();
    void registroMudou(bool aRegistrado);

private:
    void registra()
    {
        try {
            m_eventos.registra();
        } catch (const std::exception&) {
            m_caiu = true;
            return;
        }
        emit registroMudou(true);
        if (std::exchange(m_caiu, false))
            emit aviso();
    }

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

    void perdeu()
    {
        m_eventos.fecha();
        m_caiu = true;
        emit registroMudou(false);
        registra();
    }

    TEventosFb m_eventos;
    QTimer m_verificacao{this};
    bool m_ligado = false;
    bool m_caiu = false;
};

TDespertadorDaFila::TDespertadorDaFila(QObject* aPai)
    : QObject(aPai)
    , m_escuta(new TEscutaDaFila)
{
    m_thread.setObjectName(QStringLiteral("Avisos da fila"));
    m_escuta->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_escuta, &QObject::deleteLater);
    connect(m_escuta, &TEscutaDaFila::aviso, this, &TDespertadorDaFila::aviso);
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

void ligaDespertador(TCicloMonitor& aCiclo, TDespertadorDaFila& aDespertador)
{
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
