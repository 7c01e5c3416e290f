#pragma once

// The operating system's requests that the process stop: SIGINT and SIGTERM on POSIX; Ctrl+C,
// Ctrl+Break and the closing of the console on Windows. While an object lives they no longer end
// the process; espera() hands them over one at a time. One object at a time.
class TAvisoDeParada final
{
public:
    // Raises std::runtime_error when the requests cannot be taken over.
    TAvisoDeParada();
    // Gives the requests back to the handling they had before.
    ~TAvisoDeParada();
    TAvisoDeParada(const TAvisoDeParada&) = delete;
    TAvisoDeParada& operator=(const TAvisoDeParada&) = delete;

    // Blocks until a request comes and returns its number: the signal on POSIX, the console
    // event plus one on Windows; 0 once interrompe() was called.
    int espera();
    // Ends the espera() in progress, and every later one, with 0. Any thread may call it.
    void interrompe();
};

// A write to a closed pipe or socket fails with an error instead of ending the process.
void ignoraEscritaSemLeitor();
