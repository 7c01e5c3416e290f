#pragma once

#include "platform/AvisoDeParada.h"

#include <QObject>
#include <thread>

// Turns the operating system's stop requests (SIGINT and SIGTERM; on Windows the console's
// Ctrl+C, Ctrl+Break and close) into a signal on the thread that created the object. One object
// at a time; the previous handling comes back when it is destroyed.
class TSinaisDeParada final : public QObject
{
    Q_OBJECT

public:
    explicit TSinaisDeParada(QObject* aPai = nullptr);
    ~TSinaisDeParada() override;

signals:
    void paradaPedida(int aSinal);

private:
    TAvisoDeParada m_aviso;
    std::thread m_espera;
};
