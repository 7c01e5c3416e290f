// Holds the monitor lock of the file named by its argument until it is killed, as another
// monitor's process would. Prints "TRAVADO" once it holds the lock, "OCUPADO" when it could not
// take it.
#include "common/Erro.h"
#include "monitor/passes/TravaDoMonitor.h"

#include <QString>
#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char* argv[])
{
    if (argc != 2)
        return 2;
    try {
        const auto trava = TTravaDoMonitor::tenta(QString::fromLocal8Bit(argv[1]));
        std::puts(trava ? "TRAVADO" : "OCUPADO");
        std::fflush(stdout);
        if (!trava)
            return 1;
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    } catch (const EVorantis& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
}
