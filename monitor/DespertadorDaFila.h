#pragma once

#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>

class TEscutaDaFila;

// Listens, while the monitor runs, for the database's news that a coupon started waiting
// (event VORANTIS_FILA, posted by the trigger on TB_CUPOM) and emits `aviso` on the owner's
// thread for each one. The listening, with its own database attachment, runs on a thread of its
// own, so a slow or absent server never holds up the owner. A database without the trigger
// never announces anything. A broken attachment is noticed within a few seconds and the
// interest registered again as soon as the database can be reached; a registration made after
// a break is followed by one `aviso`, for what may have come meanwhile.
//
// `situacaoMudou` gives one line for the log each time the listening changes while it runs: on,
// on a database without the trigger (so without effect), or off with the reason (the database
// could not be reached or dropped the attachment). Each start says it again; a stop says
// nothing.
class TDespertadorDaFila final : public QObject
{
    Q_OBJECT

public:
    explicit TDespertadorDaFila(QObject* aPai = nullptr);
    ~TDespertadorDaFila() override;

    // Starts and stops listening; both return at once.
    void liga();
    void desliga();

    // Whether the interest is registered on the server right now.
    bool registrado() const { return m_registrado.load(); }

signals:
    void aviso();
    void registroMudou(bool aRegistrado);
    void situacaoMudou(const QString& aLinha);

private:
    QThread m_thread;
    TEscutaDaFila* m_escuta;
    std::atomic<bool> m_registrado{false};
};

class ILogMonitor;
class TCicloMonitor;

// Has the monitor's cycle listen while it runs: a wake-up starts a pass at once, or right after
// the one in progress. The listening's lines go to aLog through the passes' safe log, on the
// owner's thread.
void ligaDespertador(TCicloMonitor& aCiclo, TDespertadorDaFila& aDespertador, ILogMonitor& aLog);
