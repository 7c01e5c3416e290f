#pragma once

#include "common/Relogio.h"

#include <QDateTime>

// Stops the program's clock at one moment while the object lives.
class RelogioParado
{
public:
    explicit RelogioParado(const QDateTime& aMomento) { Relogio::fixaParaTestes(aMomento); }
    ~RelogioParado() { Relogio::fixaParaTestes(QDateTime()); }
    RelogioParado(const RelogioParado&) = delete;
    RelogioParado& operator=(const RelogioParado&) = delete;
};
