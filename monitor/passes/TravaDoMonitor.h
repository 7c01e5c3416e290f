#pragma once

#include "platform/TravaDeArquivo.h"

#include <QString>
#include <optional>

// The machine-wide lock that keeps a second monitor (another user's copy of the program, or the
// service beside the window) off the coupon queue while a pass works it: two monitors on one
// queue would have the same sale authorised twice. It is an operating-system lock on a file in
// the base folder, so it goes with the process that holds it, however that process ends; the
// file itself stays and means nothing when nobody holds it.
class TTravaDoMonitor final
{
public:
    // The lock file in the base folder.
    static QString arquivoPadrao();

    // Takes the lock without waiting; empty when another holder has it. Raises EVorantis when
    // the lock file cannot be opened or created.
    static std::optional<TTravaDoMonitor> tenta();
    static std::optional<TTravaDoMonitor> tenta(const QString& aArquivo);

private:
    explicit TTravaDoMonitor(TravaDeArquivo::Alca aAlca)
        : m_posse(aAlca)
    {
    }

    TravaDeArquivo::Posse m_posse;
};
