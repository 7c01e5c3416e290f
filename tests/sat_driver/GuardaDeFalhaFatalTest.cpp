// A crash inside a device call reports that call, also while other threads (the workers of the
// parallel pool) are making calls of their own or have just ended them.
#include "platform/GuardaDeFalhaFatal.h"

#include "support/Ambiente.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <latch>
#include <optional>
#include <thread>
#include <vector>

namespace
{

struct CasoOutraThread {
    const char* nome;
    // Whether the other thread's call is still in progress when this one crashes.
    bool outraEmChamada;
};

void PrintTo(const CasoOutraThread& aCaso, std::ostream* aSaida)
{
    *aSaida << aCaso.nome;
}

class GuardaComOutraThread : public ::testing::TestWithParam<CasoOutraThread>
{
};

TEST_P(GuardaComOutraThread, ACrashReportsTheCallOfTheThreadThatCrashed)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    PastaDeTeste pasta;
    const std::string relatorios = QFile::encodeName(pasta.caminho()).toStdString();
    const bool outraEmChamada = GetParam().outraEmChamada;

    EXPECT_DEATH(
        {
            GuardaDeFalhaFatal::instala(relatorios);
            const GuardaDeFalhaFatal::TChamada minha("EnviarDadosVenda",
                                                     "aparelho=900000001 cupom=10");
            std::promise<void> pronta;
            std::thread outra([&pronta, outraEmChamada] {
                std::optional<GuardaDeFalhaFatal::TChamada> dela;
                dela.emplace("ConsultarSAT", "aparelho=900000002 cupom=20");
                if (!outraEmChamada)
                    dela.reset();
                pronta.set_value();
                for (;;)
                    std::this_thread::sleep_for(std::chrono::hours(1));
            });
            outra.detach();
            pronta.get_future().wait();
            std::raise(SIGSEGV);
        },
        "Falha fatal na biblioteca do aparelho SAT: sinal=11 funcao=EnviarDadosVenda "
        "aparelho=900000001 cupom=10\n");

    const QStringList pendentes = QDir(pasta.caminho()).entryList({QStringLiteral("*.pendente")});
    ASSERT_EQ(pendentes.size(), 1);
    QFile relatorio(QDir(pasta.caminho()).filePath(pendentes.first()));
    ASSERT_TRUE(relatorio.open(QIODevice::ReadOnly));
    EXPECT_EQ(relatorio.readAll(), QByteArray("Falha fatal na biblioteca do aparelho SAT\n"
                                              "sinal=11 funcao=EnviarDadosVenda "
                                              "aparelho=900000001 cupom=10\n"));
}

const CasoOutraThread kCasos[] = {{"AnotherCallInProgress", true}, {"AnotherCallJustEnded", false}};

INSTANTIATE_TEST_SUITE_P(Threads, GuardaComOutraThread, ::testing::ValuesIn(kCasos),
                         [](const auto& info) { return std::string(info.param.nome); });

// A handler that was there before the guard and ends the process with abort(), as a sanitizer's
// runtime or a maker's library may install: the guard hands the crash on to it.
extern "C" void abortaNoSinal(int)
{
    std::abort();
}

struct CasoAnterior {
    const char* nome;
    // Whether SIGSEGV had abortaNoSinal before the guard was installed.
    bool abortaDepois;
};

void PrintTo(const CasoAnterior& aCaso, std::ostream* aSaida)
{
    *aSaida << aCaso.nome;
}

class GuardaComVariasThreads : public ::testing::TestWithParam<CasoAnterior>
{
};

// Three calls on other threads that ended before (so the crashing call takes a slot another
// thread used), three in progress on other threads, one on the main thread, and the crash on a
// thread of its own: one report, naming that thread's call and the signal of the crash.
TEST_P(GuardaComVariasThreads, OneReportNamesTheCrashedCallAndItsSignal)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    PastaDeTeste pasta;
    const std::string relatorios = QFile::encodeName(pasta.caminho()).toStdString();
    const bool abortaDepois = GetParam().abortaDepois;
    const auto identificacao = [](int aAparelho) {
        return "aparelho=90000000" + std::to_string(aAparelho) +
               " cupom=" + std::to_string(aAparelho * 10);
    };

    EXPECT_DEATH(
        {
            if (abortaDepois) {
                struct sigaction anterior = {};
                anterior.sa_handler = abortaNoSinal;
                ::sigaction(SIGSEGV, &anterior, nullptr);
            }
            GuardaDeFalhaFatal::instala(relatorios);
            const GuardaDeFalhaFatal::TChamada principal("ConsultarStatusOperacional",
                                                         identificacao(1));
            for (int aparelho = 2; aparelho <= 4; ++aparelho)
                std::thread([&, aparelho] {
                    const GuardaDeFalhaFatal::TChamada terminada("ConsultarSAT",
                                                                 identificacao(aparelho));
                }).join();
            std::latch emChamada(3);
            for (int aparelho = 5; aparelho <= 7; ++aparelho)
                std::thread([&, aparelho] {
                    const GuardaDeFalhaFatal::TChamada emCurso("CancelarUltimaVenda",
                                                               identificacao(aparelho));
                    emChamada.count_down();
                    for (;;)
                        std::this_thread::sleep_for(std::chrono::hours(1));
                }).detach();
            emChamada.wait();
            std::thread([&] {
                const GuardaDeFalhaFatal::TChamada quebra("EnviarDadosVenda", identificacao(8));
                std::raise(SIGSEGV);
            }).join();
        },
        "Falha fatal na biblioteca do aparelho SAT: sinal=11 funcao=EnviarDadosVenda "
        "aparelho=900000008 cupom=80\n");

    const QStringList pendentes = QDir(pasta.caminho()).entryList({QStringLiteral("*.pendente")});
    ASSERT_EQ(pendentes.size(), 1);
    QFile relatorio(QDir(pasta.caminho()).filePath(pendentes.first()));
    ASSERT_TRUE(relatorio.open(QIODevice::ReadOnly));
    EXPECT_EQ(relatorio.readAll(), QByteArray("Falha fatal na biblioteca do aparelho SAT\n"
                                              "sinal=11 funcao=EnviarDadosVenda "
                                              "aparelho=900000008 cupom=80\n"));
}

const CasoAnterior kAnteriores[] = {{"DefaultActionBefore", false},
                                    {"HandlerThatAbortsBefore", true}};

INSTANTIATE_TEST_SUITE_P(Threads, GuardaComVariasThreads, ::testing::ValuesIn(kAnteriores),
                         [](const auto& info) { return std::string(info.param.nome); });

struct CasoPilha {
    const char* nome;
    // Whether the thread has an alternate signal stack of its own before its calls.
    bool propria;
};

void PrintTo(const CasoPilha& aCaso, std::ostream* aSaida)
{
    *aSaida << aCaso.nome;
}

class PilhaAlternativa : public ::testing::TestWithParam<CasoPilha>
{
};

// The guard lends each call an alternate signal stack of its own slot. After the call the thread
// must have the one it had before: a slot's stack left behind would be shared with the next thread
// that takes the slot, and a runtime that frees each thread's own stack when the thread ends
// would free the slot's instead.
TEST_P(PilhaAlternativa, ACallGivesTheThreadBackTheAlternateStackItHad)
{
    const bool propria = GetParam().propria;
    std::thread([propria] {
        stack_t daThread = {};
        ASSERT_EQ(::sigaltstack(nullptr, &daThread), 0);
        std::vector<char> pilha(64 * 1024);
        stack_t antes = {};
        antes.ss_flags = SS_DISABLE;
        if (propria) {
            antes.ss_sp = pilha.data();
            antes.ss_size = pilha.size();
            antes.ss_flags = 0;
        }
        ASSERT_EQ(::sigaltstack(&antes, nullptr), 0);

        {
            const GuardaDeFalhaFatal::TChamada guarda("ConsultarSAT", "aparelho=900000001");
        }
        stack_t depois = {};
        ::sigaltstack(nullptr, &depois);
        ::sigaltstack(&daThread, nullptr);
        EXPECT_EQ(depois.ss_flags & SS_DISABLE, antes.ss_flags & SS_DISABLE);
        if (propria) {
            EXPECT_EQ(depois.ss_sp, antes.ss_sp);
            EXPECT_EQ(depois.ss_size, antes.ss_size);
        }
    }).join();
}

const CasoPilha kPilhas[] = {{"NoAlternateStack", false}, {"AStackOfItsOwn", true}};

INSTANTIATE_TEST_SUITE_P(Threads, PilhaAlternativa, ::testing::ValuesIn(kPilhas),
                         [](const auto& info) { return std::string(info.param.nome); });

} // namespace
