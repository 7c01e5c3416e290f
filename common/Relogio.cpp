/*
 * One mutex-guarded moment replaces the real clock while it is valid.
 */
#include "common/Relogio.h"

#include <QMutex>

namespace
{

QMutex g_trava;
QDateTime g_fixo;

} // namespace

namespace Relogio
{

QDateTime agora()
{
    QMutexLocker trava(&g_trava);
    // The lock makes fixaParaTestes from another thread visible whole, never as a half-written
    // QDateTime.
    return g_fixo.isValid() ? g_fixo : QDateTime::currentDateTime();
}

qint64 agoraMs()
{
    QMutexLocker trava(&g_trava);
    return g_fixo.isValid() ? g_fixo.toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
}

void fixaParaTestes(const QDateTime& momento)
{
    QMutexLocker trava(&g_trava);
    g_fixo = momento;
}

} // namespace Relogio
