// A crash inside a device call reports that call, also while other threads (the workers of the
// parallel pool) are making calls of their own or have just ended them.
#include "platform/GuardaDeFalhaFatal.h"

#include "support/Ambiente.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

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

} // namespace
