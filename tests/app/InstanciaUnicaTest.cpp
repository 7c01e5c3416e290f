/*
 * Tests TInstanciaUnica, which keeps one running copy per name. The first copy to call
 * tornaPrimeira listens on a local socket. Each later copy gets false and has the first copy's
 * restauracaoPedida emitted. A stale file at the socket's path does not stop a new first copy, and
 * the socket lives in a folder only the user can write. Also checks the session name, the version
 * carried by the built program, and two real processes of it.
 */
#include "gui/InstanciaUnica.h"

#include "monitor/Versao.h"
#include "support/Ambiente.h"
#include "support/Espera.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QUuid>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{

QString nomeUnico()
{
    // A fresh UUID keeps names from different tests or runs from meeting.
    return QStringLiteral("vorantis-teste-") + QUuid::createUuid().toString(QUuid::Id128);
}

TEST(InstanciaUnica, ASecondCopyAsksTheFirstToRestoreItsWindowAndGivesWay)
{
    const QString nome = nomeUnico();
    TInstanciaUnica primeira(nome);
    QSignalSpy pedidos(&primeira, &TInstanciaUnica::restauracaoPedida);
    ASSERT_TRUE(primeira.tornaPrimeira());

    TInstanciaUnica segunda(nome);
    EXPECT_FALSE(segunda.tornaPrimeira());
    // The request reaches the first copy through its socket, so its arrival is awaited.
    EXPECT_TRUE(esperaAte([&] { return pedidos.size() == 1; }));

    TInstanciaUnica terceira(nome);
    EXPECT_FALSE(terceira.tornaPrimeira());
    EXPECT_TRUE(esperaAte([&] { return pedidos.size() == 2; }));
}

TEST(InstanciaUnica, AfterTheFirstCopyEndsTheNextStartIsTheFirstAgain)
{
    const QString nome = nomeUnico();
    {
        // Leaving the scope destroys the first copy and frees the name.
        TInstanciaUnica primeira(nome);
        ASSERT_TRUE(primeira.tornaPrimeira());
    }
    TInstanciaUnica nova(nome);
    EXPECT_TRUE(nova.tornaPrimeira());
}

TEST(InstanciaUnica, ASocketLeftBehindByACopyThatDiedDoesNotBlockTheStart)
{
    const QString nome = nomeUnico();
    // A plain file at the socket's path, as a copy that died could leave.
    escreveArquivo(TInstanciaUnica::endereco(nome), "restos");

    TInstanciaUnica primeira(nome);
    EXPECT_TRUE(primeira.tornaPrimeira());
    TInstanciaUnica segunda(nome);
    EXPECT_FALSE(segunda.tornaPrimeira()) << "the first copy listens again";
}

// The shared temporary folder lets any user create a file of the socket's or the lock's name
// first; the session's own folder does not.
TEST(InstanciaUnica, TheSocketAndItsLockLiveInAFolderOnlyTheUserCanWrite)
{
    const QString nome = nomeUnico();
    TInstanciaUnica primeira(nome);
    ASSERT_TRUE(primeira.tornaPrimeira());

    const QFileInfo socket(TInstanciaUnica::endereco(nome));
    EXPECT_TRUE(socket.exists()) << socket.filePath().toStdString();
    // Nothing of that name may appear in the shared temporary folder.
    EXPECT_FALSE(QFileInfo::exists(QDir(QDir::tempPath()).filePath(nome)));
    const QFileInfo pasta(socket.path());
    EXPECT_EQ(pasta.ownerId(), getuid());
    // Neither the group nor others may write to the folder.
    EXPECT_EQ(pasta.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
}

TEST(InstanciaUnica, TheSessionNameIsTheProgramAndTheUser)
{
    // For example, uid 1000 gives "Vorantis-1000".
    EXPECT_EQ(TInstanciaUnica::nomeDaSessao(), QStringLiteral("Vorantis-%1").arg(getuid()));
}

TEST(Versao, TheProgramCarriesTheVersionOfThisBuild)
{
    // The version read from the built program must match the one compiled into these tests.
    const QString versao = versaoDoExecutavel(QStringLiteral(VORANTIS_EXECUTAVEL));
    EXPECT_FALSE(versao.isEmpty());
    EXPECT_EQ(versao, versaoDestaCompilacao());
    EXPECT_TRUE(marcaDeVersao().endsWith(QByteArrayLiteral(VORANTIS_VERSION)));
}

// Two real processes of the program: the second shows nothing and ends at once.
TEST(InstanciaUnica, TheProgramStartedTwiceLeavesOnlyTheFirstCopyRunning)
{
    DiretorioDeTrabalho trabalho;
    PastaDeTeste base;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program start without a display.
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess primeira;
    primeira.setProcessEnvironment(ambiente);
    primeira.setWorkingDirectory(trabalho.caminho());
    primeira.start(QStringLiteral(VORANTIS_EXECUTAVEL), {});
    ASSERT_TRUE(primeira.waitForStarted());
    // The first copy is listening once a client can reach it.
    ASSERT_TRUE(esperaAte([] {
        QLocalSocket sonda;
        sonda.connectToServer(TInstanciaUnica::endereco(TInstanciaUnica::nomeDaSessao()));
        const bool ouvindo = sonda.waitForConnected(200);
        sonda.abort();
        return ouvindo;
    }));

    QProcess segunda;
    segunda.setProcessEnvironment(ambiente);
    segunda.setWorkingDirectory(trabalho.caminho());
    segunda.start(QStringLiteral(VORANTIS_EXECUTAVEL), {});
    // The second copy must end by itself within 10 s, normally, with code 0 and nothing printed.
    ASSERT_TRUE(segunda.waitForFinished(10000));
    EXPECT_EQ(segunda.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(segunda.exitCode(), 0);
    EXPECT_TRUE(segunda.readAllStandardOutput().isEmpty());
    EXPECT_EQ(primeira.state(), QProcess::Running);

    // Terminated, then killed if it has not ended within 5 s, so no copy outlives the test.
    primeira.terminate();
    if (!primeira.waitForFinished(5000)) {
        primeira.kill();
        primeira.waitForFinished();
    }
}

} // namespace
