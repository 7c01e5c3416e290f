#pragma once

#include <functional>

class QObject;

// Runs an operation on the thread of `aDono` and waits until it is done. An exception raised by
// the operation is raised again in the caller. When the caller already is that thread, the
// operation runs at once. The owner's thread must be serving its events (its event loop, a modal
// dialog, or a wait that processes events), or the caller blocks until it does.
void executaNaThreadDe(QObject* aDono, const std::function<void()>& aOperacao);
