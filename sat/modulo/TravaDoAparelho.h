#pragma once

#include "platform/TravaDeArquivo.h"

#include <QString>
#include <optional>

// One device used by one holder at a time, across the processes of this machine: the monitor's
// passes and workers, the device test run and the registry's commands each hold it around their
// use of a device. It is an operating-system lock on a file of the base folder named after the
// serial number, so it goes with the process that holds it, however that process ends. Separate
// holders within one process keep each other out as well.
class TTravaDoAparelho final
{
public:
    // "APARELHO_<serial>.LOCK" in the base folder; characters other than letters, digits, '-'
    // and '_' become '_'.
    static QString arquivo(const QString& aNumeroSerie);

    // Takes the device's lock without waiting; empty when someone else holds it. Raises
    // EVorantis when the lock file cannot be opened or created.
    static std::optional<TTravaDoAparelho> tenta(const QString& aNumeroSerie);

private:
    explicit TTravaDoAparelho(TravaDeArquivo::Alca aAlca)
        : m_posse(aAlca)
    {
    }

    TravaDeArquivo::Posse m_posse;
};
