/*
 * Tests executaNaThreadDe. The operation runs on the thread of its owner object while the caller
 * waits for it. A call from the owner's own thread runs at once. An exception of any type, program
 * or standard or not a class at all, reaches the caller with its type and message.
 */
#include "monitor/Entrega.h"

#include "common/Erro.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace
{

// Runs the function on a thread of its own while the main thread serves its events.
void emOutraThread(const std::function<void()>& aFuncao)
{
    // The main thread owns dono and must keep serving events, or the hand-over from the other
    // thread would never run and this loop would never end.
    std::atomic<bool> fim = false;
    std::thread thread([&] {
        aFuncao();
        fim = true;
    });
    while (!fim)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    thread.join();
}

TEST(Entrega, TheOperationRunsOnTheOwnerThreadAndTheCallerWaitsForIt)
{
    QObject dono;
    QThread* executou = nullptr;
    bool feitoAoVoltar = false;
    emOutraThread([&] {
        bool feito = false;
        executaNaThreadDe(&dono, [&] {
            // The 30 ms sleep shows the caller waited: feito is read only after executaNaThreadDe
            // returns.
            QThread::msleep(30);
            executou = QThread::currentThread();
            feito = true;
        });
        feitoAoVoltar = feito;
    });
    EXPECT_EQ(executou, dono.thread());
    EXPECT_TRUE(feitoAoVoltar);
}

TEST(Entrega, OnTheOwnerThreadTheOperationRunsAtOnce)
{
    QObject dono;
    bool feito = false;
    // No events are served here, so feito being true shows the operation ran inline.
    executaNaThreadDe(&dono, [&] { feito = true; });
    EXPECT_TRUE(feito);
}

TEST(Entrega, AnExceptionOfTheProgramComesBackToTheCallerWithItsMessage)
{
    QObject dono;
    QString recebida;
    emOutraThread([&] {
        try {
            executaNaThreadDe(&dono,
                              [] { throw EVorantis(QStringLiteral("[ERRO]: \r\nnão gravou")); });
        } catch (const EVorantis& e) {
            // The CR LF inside the message must survive the trip between threads.
            recebida = e.mensagem();
        }
    });
    EXPECT_EQ(recebida, QStringLiteral("[ERRO]: \r\nnão gravou"));
}

TEST(Entrega, AnyOtherExceptionComesBackWithItsOwnType)
{
    QObject dono;
    bool padrao = false;
    bool inteiro = false;
    emOutraThread([&] {
        try {
            executaNaThreadDe(&dono, [] { throw std::out_of_range("fora"); });
        } catch (const std::out_of_range&) {
            padrao = true;
        }
        try {
            executaNaThreadDe(&dono, [] { throw 7; });
        } catch (int valor) {
            // The int is thrown again as an int, not wrapped.
            inteiro = valor == 7;
        }
    });
    EXPECT_TRUE(padrao);
    EXPECT_TRUE(inteiro);
}

TEST(Entrega, TheOwnerOnAnotherThreadServesTheOperation)
{
    // The owner lives on a worker thread with its own event loop, so the operation runs there
    // while the main thread serves nothing.
    QThread trabalhadora;
    trabalhadora.start();
    auto* dono = new QObject;
    dono->moveToThread(&trabalhadora);
    // The owner is deleted on its own thread once the worker ends.
    QObject::connect(&trabalhadora, &QThread::finished, dono, &QObject::deleteLater);
    QThread* executou = nullptr;
    executaNaThreadDe(dono, [&] { executou = QThread::currentThread(); });
    EXPECT_EQ(executou, &trabalhadora);
    trabalhadora.quit();
    trabalhadora.wait();
}

} // namespace
