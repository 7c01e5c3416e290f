#pragma once

#include <QApplication>

// Keeps the wait cursor up while the database or a device works on the user-interface thread;
// end its scope before showing a message box.
class TCursorDeEspera final
{
public:
    TCursorDeEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TCursorDeEspera() { QApplication::restoreOverrideCursor(); }
    TCursorDeEspera(const TCursorDeEspera&) = delete;
    TCursorDeEspera& operator=(const TCursorDeEspera&) = delete;
};
