#pragma once

#include <QDateTime>

// The local clock that dated names, folders and clean-ups read; tests may stop it.
namespace Relogio
{

QDateTime agora();
// The same moment as milliseconds since the epoch, without working out the local time.
qint64 agoraMs();

// Only for tests: every later reading returns this moment; an invalid one restores the real clock.
void fixaParaTestes(const QDateTime& momento);

} // namespace Relogio
