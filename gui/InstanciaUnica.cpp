/*
 * Keeps one running copy per session over a local socket. tornaPrimeira takes a lock file beside
 * the socket and first tries to reach a running copy with pedeRestauracao. Only when none answers
 * does it clear the stale socket and listen. The listening copy reads each connection in
 * atendeConexao and emits restauracaoPedida when a line equals the request text.
 */
#include "gui/InstanciaUnica.h"

#include "common/PastaBase.h"
#include "platform/Sessao.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace
{

// Compared byte for byte with the whole line read, newline included.
const QByteArray kPedido = QByteArrayLiteral("restaura\n");
constexpr int kEsperaMs = 2000;

} // namespace

TInstanciaUnica::TInstanciaUnica(const QString& aNome, QObject* aPai)
    : QObject(aPai)
    , m_nome(aNome)
{
}

TInstanciaUnica::~TInstanciaUnica() = default;

QString TInstanciaUnica::endereco(const QString& aNome)
{
    QString pasta = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (pasta.isEmpty())
        pasta = PastaBase::caminho();
    return QString::fromStdString(
        Sessao::enderecoLocal(QDir::cleanPath(pasta).toStdString(), aNome.toStdString()));
}

QString TInstanciaUnica::nomeDaSessao()
{
    return QStringLiteral("Vorantis-") + QString::fromStdString(Sessao::identificador());
}

bool TInstanciaUnica::tornaPrimeira()
{
    // Two copies started at the same moment take turns here, so that only one of them listens.
    QLockFile vez(endereco(m_nome) + QStringLiteral(".lock"));
    // The lock is held until vez goes out of scope at return, so the check and the listen both
    // happen under it.
    vez.lock();
    if (pedeRestauracao())
        return false;
    // Nobody answers: any socket left there belongs to a copy that ended without closing it.
    QLocalServer::removeServer(endereco(m_nome));
    auto servidor = std::make_unique<QLocalServer>();
    servidor->setSocketOptions(QLocalServer::UserAccessOption);
    // When listening fails, this copy still counts as the first and runs without a server.
    if (!servidor->listen(endereco(m_nome)))
        return true;
    m_servidor = std::move(servidor);
    connect(m_servidor.get(), &QLocalServer::newConnection, this, &TInstanciaUnica::atendeConexao);
    return true;
}

bool TInstanciaUnica::pedeRestauracao()
{
    QLocalSocket socket;
    socket.connectToServer(endereco(m_nome));
    if (!socket.waitForConnected(kEsperaMs))
        return false;
    socket.write(kPedido);
    socket.waitForBytesWritten(kEsperaMs);
    socket.disconnectFromServer();
    // Waits only when the disconnect did not complete at once.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kEsperaMs);
    return true;
}

void TInstanciaUnica::atendeConexao()
{
    while (QLocalSocket* socket = m_servidor->nextPendingConnection()) {
        const auto le = [this, socket] {
            if (socket->canReadLine() && socket->readLine() == kPedido)
                emit restauracaoPedida();
        };
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, le);
        // Called once directly because the line may have arrived before readyRead was connected.
        le();
    }
}
