// The queue the pool's workers share: one worker per sale at a time, the first round in the
// device order, sales handed back offered again, sales queued later added once each, and a
// failure that stops every worker.
#include "monitor/passes/FilaDoPool.h"

#include <QList>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

QList<TCupomDaFila> vendas(int aQuantidade)
{
    QList<TCupomDaFila> lista;
    for (int i = 0; i < aQuantidade; ++i) {
        TCupomDaFila venda;
        venda.id = i + 1;
        venda.nVenda = QString::number(100 + i);
        lista.append(venda);
    }
    return lista;
}

TEST(FilaDoPool, EachSaleEndsWithExactlyOneWorkerWhileWorkersHandSalesBack)
{
    struct Caso {
        int trabalhadores;
        int vendas;
    };
    for (const Caso c : {Caso{1, 1}, Caso{2, 3}, Caso{4, 200}, Caso{8, 2000}}) {
        SCOPED_TRACE(std::to_string(c.trabalhadores) + " workers, " + std::to_string(c.vendas) +
                     " sales");
        TFilaDoPool fila(vendas(c.vendas), static_cast<std::size_t>(c.trabalhadores));
        std::mutex trava;
        std::map<qint32, int> atendidas;
        std::vector<std::atomic<bool>> devolvida(static_cast<std::size_t>(c.vendas) + 1);
        {
            std::vector<std::jthread> threads;
            threads.reserve(static_cast<std::size_t>(c.trabalhadores));
            for (int k = 0; k < c.trabalhadores; ++k)
                threads.emplace_back([&, k] {
                    while (const std::optional<TCupomDaFila> venda =
                               fila.proxima(static_cast<std::size_t>(k))) {
                        // Every third sale is handed back once, as by a busy device.
                        if (venda->id % 3 == 0 && !devolvida[venda->id].exchange(true)) {
                            fila.devolve(*venda);
                            continue;
                        }
                        {
                            const std::lock_guard guarda(trava);
                            ++atendidas[venda->id];
                        }
                        fila.conclui();
                    }
                });
        }
        EXPECT_EQ(atendidas.size(), static_cast<std::size_t>(c.vendas));
        for (const auto& [id, vezes] : atendidas)
            EXPECT_EQ(vezes, 1) << "sale " << id;
        EXPECT_TRUE(fila.restantes().isEmpty());
    }
}

TEST(FilaDoPool, SalesQueuedLaterJoinOnceEachAndWakeAWorkerWaitingForThem)
{
    TFilaDoPool fila(vendas(1), 2);
    ASSERT_EQ(fila.proxima(0)->id, 1);
    // Worker 1 waits: nothing is left, and worker 0 may yet hand its sale back.
    std::future<std::optional<TCupomDaFila>> esperando =
        std::async(std::launch::async, [&fila] { return fila.proxima(1); });
    ASSERT_EQ(esperando.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);

    // The queue read again still holds the sale in worker 0's hands.
    fila.acrescenta(vendas(3));
    const std::optional<TCupomDaFila> acordou = esperando.get();
    ASSERT_TRUE(acordou);
    EXPECT_EQ(acordou->id, 2);
    fila.acrescenta(vendas(3));
    fila.conclui();
    ASSERT_EQ(fila.proxima(0)->id, 3);
    fila.conclui();
    fila.conclui();
    EXPECT_FALSE(fila.proxima(0));
    EXPECT_TRUE(fila.restantes().isEmpty());
}

TEST(FilaDoPool, TheFirstRoundFollowsTheDeviceOrderWhicheverWorkerAsksFirst)
{
    TFilaDoPool fila(vendas(5), 4);
    std::vector<qint32> primeira(4, 0);
    {
        std::vector<std::jthread> threads;
        // The last workers ask first; worker 1 leaves without a sale (a device it could not
        // reach), which must not hold the others back.
        for (int k : {3, 2, 0})
            threads.emplace_back([&, k] {
                primeira[static_cast<std::size_t>(k)] =
                    fila.proxima(static_cast<std::size_t>(k))->id;
            });
        fila.passaVez(1);
    }
    EXPECT_EQ(primeira, (std::vector<qint32>{1, 0, 2, 3}));
    EXPECT_EQ(fila.restantes(), (QList<qint32>{4, 5}));
}

// The last sale is in worker 0's hands when worker 1 asks: worker 1 must wait, for the sale may
// come back (a busy device), rather than leave it to the attempts rule.
TEST(FilaDoPool, AWorkerThatFindsNothingWaitsForTheSaleInAnotherWorkersHands)
{
    struct Caso {
        const char* nome;
        bool devolvida;
    };
    for (const Caso c : {Caso{"handed back", true}, Caso{"sent", false}}) {
        SCOPED_TRACE(c.nome);
        TFilaDoPool fila(vendas(1), 2);
        const TCupomDaFila emMaos = *fila.proxima(0);
        std::future<std::optional<TCupomDaFila>> doSegundo =
            std::async(std::launch::async, [&fila] { return fila.proxima(1); });
        if (c.devolvida)
            fila.devolve(emMaos);
        else
            fila.conclui();
        const std::optional<TCupomDaFila> segundo = doSegundo.get();
        EXPECT_EQ(segundo.has_value(), c.devolvida);
        if (segundo)
            fila.conclui();
        EXPECT_TRUE(fila.restantes().isEmpty());
    }
}

TEST(FilaDoPool, ASaleHandedBackComesNextAndRemainsInTheQueuesOrder)
{
    TFilaDoPool fila(vendas(4), 1);
    const TCupomDaFila primeira = *fila.proxima(0);
    const TCupomDaFila segunda = *fila.proxima(0);
    fila.devolve(segunda);
    fila.devolve(primeira);
    EXPECT_EQ(fila.restantes(), (QList<qint32>{1, 2, 3, 4}));
    EXPECT_EQ(fila.proxima(0)->id, 2);
    EXPECT_EQ(fila.restantes(), (QList<qint32>{1, 3, 4}));
}

TEST(FilaDoPool, AnEndedQueueReleasesAWaitingWorkerAndGivesNoMoreSales)
{
    TFilaDoPool fila(vendas(3), 2);
    std::optional<TCupomDaFila> doSegundo = TCupomDaFila{};
    {
        // Worker 1 waits for worker 0, which never comes.
        std::jthread segundo([&] { doSegundo = fila.proxima(1); });
        fila.encerra();
    }
    EXPECT_FALSE(doSegundo.has_value());
    EXPECT_FALSE(fila.proxima(0).has_value());
    EXPECT_TRUE(fila.encerrada());
}

} // namespace
