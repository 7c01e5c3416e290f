#pragma once

// The Firebird client library closes every connection of the process when the process receives
// SIGINT or SIGTERM (Ctrl+C or Ctrl+Break on Windows). The program stops on those signals by
// itself and lets the pass in progress finish, and that pass still needs the database to
// store what the device has just done; so the client's own shutdown on a signal is refused.
// The program's handlers still receive the signal. Calling it again does nothing.
void recusaDesligamentoDoClientePorSinal();
