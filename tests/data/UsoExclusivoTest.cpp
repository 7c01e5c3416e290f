/*
 * Tests TUsoExclusivo, which records the thread that owns it, together with TTurno, a scoped turn
 * that makes its thread the owner. violacao(thread) returns an empty string when that thread may
 * use the object and a message otherwise. dono() is null outside a turn. Other threads are reached
 * through std::async, so each check runs on a thread that really differs from the test's own. A
 * blocking TTurno waits for the current owner to finish, TTurno::tenta returns nothing when
 * another thread owns the turn, Cessao lends the turn and gives it back, and an Entrada on a
 * non-owning thread ends the program.
 */
#include "data/UsoExclusivo.h"

#include "support/Ambiente.h"

#include <QThread>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace
{

// Runs f on a new thread and returns what it returned.
template <typename F> auto emOutraThread(F f)
{
    // std::launch::async forces a new thread. A deferred launch would run f on the calling thread
    // and defeat the check. get() blocks until f returns.
    return std::async(std::launch::async, f).get();
}

// The id belongs to a thread that has already finished; it is only compared, never used to reach
// that thread.
Qt::HANDLE idDeOutraThread()
{
    return emOutraThread([] { return QThread::currentThreadId(); });
}

TEST(UsoExclusivoTest, SemTurnoQualquerThreadPodeUsar)
{
    TUsoExclusivo uso;
    EXPECT_TRUE(uso.violacao(QThread::currentThreadId()).isEmpty());
    EXPECT_TRUE(uso.violacao(idDeOutraThread()).isEmpty());
}

TEST(UsoExclusivoTest, DuranteOTurnoSoODonoUsa)
{
    TUsoExclusivo uso;
    const Qt::HANDLE outra = idDeOutraThread();
    {
        TTurno turno(uso);
        EXPECT_EQ(uso.dono(), QThread::currentThreadId());
        EXPECT_TRUE(uso.violacao(QThread::currentThreadId()).isEmpty());
        EXPECT_FALSE(uso.violacao(outra).isEmpty());
        // tenta must not wait: while this thread holds the turn, another thread gets an empty
        // result at once.
        EXPECT_FALSE(emOutraThread([&] { return TTurno::tenta(uso).has_value(); }));
    }
    // Leaving the TTurno scope must clear the owner, after which any thread is accepted again.
    EXPECT_EQ(uso.dono(), nullptr);
    EXPECT_TRUE(uso.violacao(outra).isEmpty());
    EXPECT_TRUE(emOutraThread([&] { return TTurno::tenta(uso).has_value(); }));
}

TEST(UsoExclusivoTest, TurnoBloqueanteEsperaODonoSoltar)
{
    TUsoExclusivo uso;
    std::promise<void> segurando;
    std::promise<void> podeSoltar;
    std::thread dono([&] {
        TTurno turno(uso);
        segurando.set_value();
        podeSoltar.get_future().wait();
    });
    // Waiting here guarantees the first thread already owns the turn before tenta is checked.
    // podeSoltar is set only after the blocking TTurno has been launched, so that turn can only be
    // obtained by waiting.
    segurando.get_future().wait();
    EXPECT_FALSE(TTurno::tenta(uso).has_value());
    auto espera = std::async(std::launch::async, [&] {
        TTurno turno(uso);
        return uso.dono();
    });
    podeSoltar.set_value();
    const Qt::HANDLE quemPegou = espera.get();
    dono.join();
    EXPECT_NE(quemPegou, nullptr);
    // quemPegou is the owner seen inside the waiting thread's turn; once every turn has ended, the
    // owner is null again.
    EXPECT_EQ(uso.dono(), nullptr);
}

TEST(UsoExclusivoTest, CessaoEmprestaOTurnoEDevolve)
{
    TUsoExclusivo uso;
    TTurno turno(uso);
    const Qt::HANDLE eu = QThread::currentThreadId();
    // Inside the Cessao the borrowing thread has no violation and the real owner does. Once the
    // Cessao ends, ownership returns to this thread.
    const auto [durante, euDurante] = emOutraThread([&] {
        TTurno::Cessao cessao(turno);
        return std::pair{uso.violacao(QThread::currentThreadId()), uso.violacao(eu)};
    });
    EXPECT_TRUE(durante.isEmpty()) << durante.toStdString();
    EXPECT_FALSE(euDurante.isEmpty());
    EXPECT_EQ(uso.dono(), eu);
}

TEST(UsoExclusivoDeathTest, UsoForaDoTurnoParaOPrograma)
{
    // The threadsafe style re-runs the test binary for the death statement, which is needed
    // because the statement starts a thread. "durante a vez" must appear in the dying program's
    // stderr.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TUsoExclusivo uso;
    TTurno turno(uso);
    EXPECT_DEATH(emOutraThread([&] { TUsoExclusivo::Entrada entrada(uso); }), "durante a vez");
}

} // namespace
