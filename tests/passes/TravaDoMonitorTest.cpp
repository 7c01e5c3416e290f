/*
 * Tests of TTravaDoMonitor::tenta, which takes an exclusive lock on a file, or returns an empty
 * optional when this process or another already holds it. The lock lasts as long as its last
 * owning object, or until the holding process dies; the file itself stays behind. A path that
 * cannot be opened raises EVorantis, and its message names the path. ProcessoComTrava runs a
 * second process that tries the same lock and answers "OCUPADO" or "TRAVADO".
 */
#include "monitor/passes/TravaDoMonitor.h"

#include "ProcessoComTrava.h"
#include "common/Erro.h"
#include "support/Ambiente.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

class TravaDoMonitor : public ::testing::Test
{
protected:
    PastaDeTeste pasta;
    // This member is declared after pasta, so it is initialised after the folder exists.
    const QString arquivo = pasta.arquivo(u"MONITOR.LOCK"_s);
};

TEST_F(TravaDoMonitor, ASecondHolderIsKeptOutUntilTheFirstLetsGo)
{
    std::optional<TTravaDoMonitor> primeira = TTravaDoMonitor::tenta(arquivo);
    ASSERT_TRUE(primeira.has_value());
    // Even within the same process, a second attempt is refused while the first lock is held.
    EXPECT_FALSE(TTravaDoMonitor::tenta(arquivo).has_value());

    // Moving the lock keeps it held; only its last owner lets it go.
    std::optional<TTravaDoMonitor> movida = std::move(primeira);
    primeira.reset(); // NOLINT(bugprone-use-after-move): releasing the moved-from owner
    EXPECT_FALSE(TTravaDoMonitor::tenta(arquivo).has_value());

    movida.reset();
    EXPECT_TRUE(TTravaDoMonitor::tenta(arquivo).has_value());
}

TEST_F(TravaDoMonitor, AnotherProcessAndThisOneKeepEachOtherOut)
{
    {
        // The scope ends this lock, so the second process started below can take it.
        const auto nossa = TTravaDoMonitor::tenta(arquivo);
        ASSERT_TRUE(nossa.has_value());
        ProcessoComTrava outro(arquivo);
        EXPECT_EQ(outro.resposta(), u"OCUPADO"_s);
    }
    ProcessoComTrava outro(arquivo);
    // Once our lock is released, the other process takes it and keeps this process out in turn.
    ASSERT_EQ(outro.resposta(), u"TRAVADO"_s);
    EXPECT_FALSE(TTravaDoMonitor::tenta(arquivo).has_value());
}

TEST_F(TravaDoMonitor, TheLockDiesWithAProcessThatIsKilled)
{
    ProcessoComTrava outro(arquivo);
    ASSERT_EQ(outro.resposta(), u"TRAVADO"_s);
    ASSERT_FALSE(TTravaDoMonitor::tenta(arquivo).has_value());

    outro.mata();

    EXPECT_TRUE(QFile::exists(arquivo)) << "the file stays; only the lock goes";
    EXPECT_TRUE(TTravaDoMonitor::tenta(arquivo).has_value());
}

TEST_F(TravaDoMonitor, AFileThatCannotBeOpenedIsAFailureWithItsPath)
{
    // A plain file used as a folder, so the lock path under it cannot be opened.
    const QString arquivoComum = pasta.arquivo(u"comum"_s);
    escreveArquivo(arquivoComum, "x");
    const QString impossivel = arquivoComum + u"/MONITOR.LOCK"_s;
    try {
        // Here tenta must throw rather than return an empty optional.
        TTravaDoMonitor::tenta(impossivel);
        ADD_FAILURE() << "a lock was taken on a path that cannot exist";
    } catch (const EVorantis& e) {
        EXPECT_TRUE(e.mensagem().startsWith(u"Não foi possível abrir a trava do monitor "_s +
                                            impossivel + u": "_s))
            << e.mensagem().toStdString();
    }
}

} // namespace
