// The identity a monitor holds its devices' leases under belongs to its base folder: the same
// after a restart, another for another base folder, and made again when its file was damaged.
#include "common/IdentidadeDoMonitor.h"

#include "support/Ambiente.h"

#include <QUuid>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

TEST(IdentidadeDoMonitor, EachBaseFolderKeepsOneIdentityInItsOwnFile)
{
    QString primeira;
    QString salva;
    {
        PastaBaseDeTeste base;
        primeira = IdentidadeDoMonitor::atual().dono;
        EXPECT_FALSE(QUuid::fromString(primeira).isNull()) << primeira.toStdString();
        EXPECT_LE(primeira.size(), 40);
        EXPECT_EQ(IdentidadeDoMonitor::atual().dono, primeira);
        salva = QString::fromLatin1(conteudoDoArquivo(base.arquivo(u"MONITOR.ID"_s))).trimmed();
        EXPECT_EQ(salva, primeira) << "a program started again on this folder reads it back";
        EXPECT_TRUE(IdentidadeDoMonitor::atual().descricao.contains(base.caminho()));
    }
    PastaBaseDeTeste outra;
    EXPECT_NE(IdentidadeDoMonitor::atual().dono, primeira);
}

TEST(IdentidadeDoMonitor, ADamagedFileGivesAFreshIdentityThatIsSavedInItsPlace)
{
    PastaBaseDeTeste base;
    escreveArquivo(base.arquivo(u"MONITOR.ID"_s), QByteArray("\0\0garbled", 9));

    const QString dono = IdentidadeDoMonitor::atual().dono;

    EXPECT_FALSE(QUuid::fromString(dono).isNull());
    EXPECT_EQ(QString::fromLatin1(conteudoDoArquivo(base.arquivo(u"MONITOR.ID"_s))).trimmed(),
              dono);
}

} // namespace
