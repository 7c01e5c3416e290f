/*
 * Gives the monitor an owner id that lasts: a UUID in MONITOR.ID under the base folder, read or
 * made once per base folder per process and then cached. It also builds a description of program,
 * pid, host and folder for the operator.
 */
#include "common/IdentidadeDoMonitor.h"

#include "common/Erro.h"
#include "common/PastaBase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSaveFile>
#include <QSysInfo>
#include <QUuid>

namespace
{

QMutex g_trava;
QHash<QString, QString> g_donos; // by base folder

QString programa()
{
    if (!QCoreApplication::instance())
        return QStringLiteral("vorantis");
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

// A saved identity is one line: a UUID without braces.
QString lida(const QString& aArquivo)
{
    QFile arquivo(aArquivo);
    if (!arquivo.open(QIODevice::ReadOnly))
        return QString();
    const QString texto = QString::fromLatin1(arquivo.read(64)).trimmed();
    // Anything that is not a UUID counts as no identity, and a new one is written over the file.
    return QUuid::fromString(texto).isNull() ? QString() : texto;
}

QString criada(const QString& aArquivo)
{
    QString dono = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(QFileInfo(aArquivo).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // leaves no half-written identity.
    QSaveFile arquivo(aArquivo);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(dono.toLatin1() + '\n') < 0 ||
        !arquivo.commit())
        throw EVorantis(QStringLiteral("Não foi possível gravar a identidade do monitor %1: %2")
                            .arg(QDir::toNativeSeparators(aArquivo), arquivo.errorString()));
    return dono;
}

} // namespace

namespace IdentidadeDoMonitor
{

TIdentidade atual()
{
    const QString pasta = PastaBase::caminho();
    TIdentidade identidade;
    {
        QMutexLocker trava(&g_trava);
        // The lock is held through the file work, so concurrent first calls share one UUID. If
        // criada throws, the entry stays empty and the next call tries again.
        QString& dono = g_donos[pasta];
        if (dono.isEmpty()) {
            const QString arquivo = PastaBase::sob({QStringLiteral("MONITOR.ID")});
            dono = lida(arquivo);
            if (dono.isEmpty())
                dono = criada(arquivo);
        }
        identidade.dono = dono;
    }
    identidade.descricao = QStringLiteral("%1 (pid %2) em %3, pasta %4")
                               .arg(programa())
                               .arg(QCoreApplication::applicationPid())
                               .arg(QSysInfo::machineHostName(), QDir::toNativeSeparators(pasta))
                               .left(200);
    return identidade;
}

} // namespace IdentidadeDoMonitor
