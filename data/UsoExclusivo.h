#pragma once

#include <QString>
#include <QThread>
#include <atomic>
#include <mutex>
#include <optional>

// The persistence module serves one thread at a time, and a monitor pass, a device test run or
// the registry window keeps it for its whole duration (a TTurno), so that no walk over a loaded
// result is disturbed by another user. In builds with VORANTIS_CHECK_THREADS every operation
// verifies the rule and stops the program when it is broken.
class TUsoExclusivo final
{
public:
    // Marks the calling thread as the one inside an operation until it goes. Does nothing unless
    // the rule is being checked.
    class Entrada final
    {
    public:
        Entrada() = default;
        explicit Entrada(TUsoExclusivo& uso);
        ~Entrada();
        Entrada(const Entrada&) = delete;
        Entrada& operator=(const Entrada&) = delete;

    private:
        TUsoExclusivo* m_uso = nullptr;
    };

#ifdef VORANTIS_CHECK_THREADS
    [[nodiscard]] Entrada entra()
    {
        return Entrada(*this);
    }
#else
    [[nodiscard]] Entrada entra()
    {
        return Entrada();
    }
#endif

    // Why this thread may not use the module now; empty when it may.
    QString violacao(Qt::HANDLE chamador) const;

    // The thread that holds the turn, or null.
    Qt::HANDLE dono() const
    {
        return m_dono.load();
    }

private:
    friend class TTurno;

    std::mutex m_vez;
    std::atomic<Qt::HANDLE> m_dono{nullptr};
    std::atomic<Qt::HANDLE> m_emUso{nullptr};
};

// Holds the module for the calling thread while it lives. On the user-interface thread use
// tenta() and refuse when the module is busy: blocking there could wait for a pass that is
// itself waiting for the user-interface thread.
class TTurno final
{
public:
    explicit TTurno(TUsoExclusivo& uso);
    static std::optional<TTurno> tenta(TUsoExclusivo& uso);
    ~TTurno();
    TTurno(TTurno&& outro) noexcept;
    TTurno& operator=(TTurno&&) = delete;
    TTurno(const TTurno&) = delete;
    TTurno& operator=(const TTurno&) = delete;

    // Lends the turn to the thread that creates it while the holder waits for that thread (a
    // step handed to the user-interface thread by a pass); the holder gets it back when it goes.
    class Cessao final
    {
    public:
        explicit Cessao(const TTurno& turno);
        ~Cessao();
        Cessao(const Cessao&) = delete;
        Cessao& operator=(const Cessao&) = delete;

    private:
        TUsoExclusivo* m_uso;
        Qt::HANDLE m_anterior;
    };

private:
    struct Adotado {
    };
    TTurno(TUsoExclusivo& uso, Adotado);

    TUsoExclusivo* m_uso;
};
