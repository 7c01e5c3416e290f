#pragma once

#include <QApplication>
#include <QString>
#include <exception>

// Shows a failure that no handler caught, after writing its report: the message, where the
// report went, and the choice to go on or to close the program. True when the operator goes on.
bool reportaFalha(std::exception_ptr aFalha, const QString& aOrigem);

// The program's application object: an exception that escapes an event handler goes to the
// crash reporter instead of ending the program; closing there ends the event loop with code 1.
class TAplicacao final : public QApplication
{
    Q_OBJECT

public:
    TAplicacao(int& argc, char** argv);

    bool notify(QObject* aReceptor, QEvent* aEvento) override;
};
