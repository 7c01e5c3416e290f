#pragma once

#include <QString>

// Who this monitor is to the other monitors of a database. The identity is kept in the base
// folder ("MONITOR.ID"), which one monitor at a time uses on a computer (the monitor lock): a
// monitor that reconnects or starts again with the same base folder is still the owner of what it
// held, and a monitor with another base folder, here or on another computer, is someone else.
namespace IdentidadeDoMonitor
{

struct TIdentidade {
    QString dono;      // at most 40 characters
    QString descricao; // for the operator: program, process, computer and base folder
};

// The identity of the base folder in use, made and saved there the first time. Raises
// EVorantis when it can be neither read nor saved.
TIdentidade atual();

} // namespace IdentidadeDoMonitor
