#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

// Turns SIGINT and SIGTERM into a signal on the thread that created the object, through a pipe
// that the handler writes to. One object at a time; the previous handlers come back when it is
// destroyed.
class TSinaisDeParada final : public QObject
{
    Q_OBJECT

public:
    explicit TSinaisDeParada(QObject* aPai = nullptr);
    ~TSinaisDeParada() override;

signals:
    void paradaPedida(int aSinal);

private:
    void le();

    int m_pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_aviso;
};
