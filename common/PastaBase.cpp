/*
 * Holds the process-wide base folder behind a mutex. escolhe stores a replacement folder, caminho
 * reads it, and sob builds paths under it.
 */
#include "common/PastaBase.h"

#include <QDir>
#include <QMutex>
#include <QStringList>

namespace
{

QMutex g_trava;
QString g_substituta;

} // namespace

namespace PastaBase
{

QString caminho()
{
    QMutexLocker trava(&g_trava);
    // An empty replacement means the fixed kPadrao.
    if (g_substituta.isEmpty())
        return QString::fromUtf8(kPadrao);
    return g_substituta;
}

void escolhe(const QString& pasta)
{
    QMutexLocker trava(&g_trava);
    g_substituta = pasta;
    const QChar separador = QDir::separator();
    // The trailing separator lets sob concatenate directly: {"logs","a.txt"} becomes
    // "<base>logs/a.txt" on Linux.
    if (!g_substituta.isEmpty() && !g_substituta.endsWith(separador))
        g_substituta.append(separador);
}

QString sob(const QStringList& partes)
{
    return caminho() + partes.join(QDir::separator());
}

} // namespace PastaBase
