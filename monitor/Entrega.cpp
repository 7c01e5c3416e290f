/*
 * Runs an operation on its owner's thread through a blocking queued call and carries any exception
 * back to the caller.
 */
#include "monitor/Entrega.h"

#include "common/Erro.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <exception>

void executaNaThreadDe(QObject* aDono, const std::function<void()>& aOperacao)
{
    // On the owner's own thread a blocking queued call would deadlock, so the operation runs
    // directly.
    if (QThread::currentThread() == aDono->thread()) {
        aOperacao();
        return;
    }
    std::exception_ptr falha;
    const bool entregue = QMetaObject::invokeMethod(
        aDono,
        [&aOperacao, &falha] {
            try {
                aOperacao();
            } catch (...) {
                // The exception is captured here instead of escaping into the owner's event loop,
                // and is rethrown below once the call returns.
                falha = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (!entregue)
        throw EVorantis(QStringLiteral("Falha ao entregar a operação à thread da janela"));
    if (falha)
        std::rethrow_exception(falha);
}
