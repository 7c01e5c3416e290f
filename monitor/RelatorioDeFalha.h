#pragma once

#include <QString>
#include <exception>

// The written report of a failure that no handler caught: when and on which thread it came, the
// exception's type and message, and the call stack where the platform gives one. Reports go to
// the folder "CrashReports" under the base folder and never hold a password.
namespace RelatorioDeFalha
{

struct TFalha {
    QString tipo;
    QString mensagem;
};

// The type and message of a caught exception.
TFalha descreve(std::exception_ptr aFalha);

// The call stack of the calling thread, one frame a line; empty where the platform gives none.
QString pilhaDeChamadas();

// The report's text, with every known password replaced.
QString monta(const TFalha& aFalha, const QString& aOrigem, const QString& aPilha);

// Writes a report into the folder of reports and returns the file's path; empty when it could
// not be written.
QString grava(const QString& aTexto);

// A password in use that a report must never show, besides those of the settings file.
void registraSegredo(const QString& aSegredo);

// The text with the value of every key named like a password, and every known password,
// replaced by asterisks. The known passwords are those registered and the values of such keys
// in the settings file of the working directory.
QString semSegredos(const QString& aTexto);

} // namespace RelatorioDeFalha
