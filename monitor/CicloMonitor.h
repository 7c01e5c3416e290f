#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>

// The monitor's cycle: the monitor-running, pass-in-progress and test-run flags, the timer that
// starts a pass one interval after the previous one ended, and the threads of the pass and of the
// device test run. The object, its timer and its flags belong to the thread that created it; the
// end of a pass or test run reaches them through a blocking hand-over to that thread.
class TCicloMonitor final : public QObject
{
    Q_OBJECT

public:
    using Etapa = std::function<void()>;

    explicit TCicloMonitor(QObject* aPai = nullptr);
    // Waits for a pass or test run in progress, serving its hand-overs meanwhile.
    ~TCicloMonitor() override;

    // The two steps of a pass, sales then cancellations, and the body of a device test run.
    void defineEtapas(Etapa aVendas, Etapa aCancelamentos);
    void defineTeste(Etapa aTeste);
    // Receives the message of whatever a step let escape, on the step's thread, before the
    // cycle drops it.
    void defineAoDescartar(std::function<void(const QString& aMensagem)> aAoDescartar);

    // Pause between the end of a pass and the start of the next. Negative counts as 0, and with
    // 0 no pass ever starts.
    void defineIntervalo(qint32 aSegundos);
    int intervaloMs() const { return m_intervaloMs; }

    void inicia();
    void para();
    // The start/stop button: stops a running monitor and starts a stopped one.
    void alterna();

    bool monitorando() const { return m_monitorando; }
    bool passeEmAndamento() const { return m_passeEmAndamento; }
    bool testeEmAndamento() const { return m_testeEmAndamento; }
    bool timerArmado() const { return tmr.isActive(); }
    QTimer& timer() { return tmr; }
    // What the menu guards ask: the monitor runs or a pass has not ended yet.
    bool monitorOcupado() const { return m_monitorando || m_passeEmAndamento; }

    // The timer's tick.
    void tmrTimer();
    // News that a coupon is waiting: starts a pass at once, or as soon as the pass or device test
    // run in progress ends. Many of them during one pass still make one further pass.
    void desperta();
    bool despertarPendente() const { return m_despertarPendente; }

    // One pass on the calling thread: the sales step, then the cancellation step, each guarded
    // so that what escapes it is dropped.
    void doMonitoraFila();

    // Starts a device test run on a thread of its own; false when one is already running.
    bool iniciaTeste();

    // Serves the owner thread's events until no pass and no test run is in progress, then
    // joins their threads.
    void aguardaFim();

signals:
    void monitorandoMudou(bool aMonitorando);
    void passeIniciado();
    void passeTerminou();
    void testeTerminou();
    // Neither a pass nor a test run is in progress any more.
    void ocioso();

private:
    void armaTimer();
    void executaEtapa(const Etapa& aEtapa);
    void fimDoPasse();
    void fimDoTeste();
    void iniciaThreadDoPasse();
    void iniciaPasse();
    void atendeDespertarPendente();

    QTimer tmr;
    Etapa m_vendas;
    Etapa m_cancelamentos;
    Etapa m_teste;
    std::function<void(const QString&)> m_aoDescartar;
    int m_intervaloMs = 3000;
    bool m_monitorando = false;
    bool m_passeEmAndamento = false;
    bool m_testeEmAndamento = false;
    bool m_despertarPendente = false;
    std::unique_ptr<QThread> m_threadPasse;
    std::unique_ptr<QThread> m_threadTeste;
};
