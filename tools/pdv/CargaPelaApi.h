#pragma once

#include "tools/pdv/Carga.h"
#include "tools/pdv/DestinoHttp.h"

#include <QByteArray>

// executaCarga through the HTTP front instead of the table: the same stations, sales and
// summary, each station with a connection of its own and a new Idempotency-Key per sale, all
// on the calling thread's event loop (run here until the last station ends), since a station
// waiting for its result holds a socket and no thread.
double executaCargaPelaApi(const TOpcoesCarga& aOpcoes, const TDestinoHttp& aDestino,
                           const QByteArray& aToken, const std::atomic<bool>& aParar,
                           TResumo& aResumo, const std::function<void(int)>& aAoAvancar);
