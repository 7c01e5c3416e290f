#pragma once

#include "data/EventosFb.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <functional>
#include <memory>

namespace EventosHttp
{

// Listens for the database events aNomes on an attachment of the front's own, registered now;
// each delivery runs aAoChegar on aDono's thread (the Firebird client delivers on a thread of its
// own). Nothing when the registration fails: the waits then end at their time, and the caller
// tries again at its next wait.
std::unique_ptr<TEventosFb> ouve(QObject* aDono, QList<QByteArray> aNomes,
                                 std::function<void()> aAoChegar);

} // namespace EventosHttp
