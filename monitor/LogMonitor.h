#pragma once

#include <QString>

// Where the monitor's passes and the device test run write their lines. Each operation returns
// only once it has been carried out, and a failure to carry it out comes back as an exception.
// A text may hold line breaks; each break starts a new line.
class ILogMonitor
{
public:
    virtual ~ILogMonitor() = default;

    virtual void doAdicionaLog(const QString& aTexto) = 0;
    virtual void doLimpaLog() = 0;
    virtual void doLimpaEAdicionaLog(const QString& aTexto) = 0;
};
