#pragma once

#include <QString>

// A waiting coupon row as it is read under its lock.
struct TCupomEmEspera {
    qint32 tentativas = 0;
};

// What a change of a waiting row writes: its attempts raised, and, when statusCupom is given
// ("F" or "E"), the row ended "P" with that outcome and the message.
struct TMudancaNaEspera {
    qint32 maisTentativas = 0;
    QString statusCupom;
    QString mensagem;
};
