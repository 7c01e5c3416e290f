#pragma once

#include <QString>

// The lease of one device (TB_DONO_APARELHO) as this monitor found it when it tried to hold it.
struct TPosseDoAparelho {
    QString numeroSerie;
    bool nossa = false;
    // Taken over from another monitor whose lease had run out (outroDono names it).
    bool assumida = false;
    // Not ours: the monitor that holds it; taken over: the one that held it.
    QString outroDono;
    // Not ours: seconds until the other monitor's lease runs out, unless it renews it.
    qint32 segundos = 0;
};

namespace PosseDoAparelho
{

// Added to the validity and the longest device call before another monitor may take over.
inline constexpr qint32 kMargemS = 10;

// How long a renewal keeps a device this monitor's for new calls: [CONFIGURACAO]
// POSSE_APARELHO, in seconds, 30 when missing or not positive.
qint32 validade();
// From a renewal to the moment another monitor may take the device over: the validity, the
// longest call this monitor allows a device in a host (TEMPO_LIMITE_APARELHO) and the margin.
qint32 segundosAteExpirar();
// Whether a lease of ours with aRestantes seconds to its expiry was renewed within half its
// validity, so that a call may start now without renewing it first.
bool renovadaHaPouco(qint32 aRestantes);

} // namespace PosseDoAparelho
