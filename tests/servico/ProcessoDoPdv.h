#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class Vorantisd;

// vorantis-pdv as a real process in a working folder (its Config.ini names the test's database),
// beside the service when a test starts one.
namespace ProcessoDoPdv
{

struct Execucao {
    int codigo = -1;
    QString saida;
    QStringList erros;
};

void inicia(QProcess& aPdv, const QString& aPasta, const QStringList& aArgumentos,
            const QProcessEnvironment& aAmbiente = QProcessEnvironment::systemEnvironment());
// Serves the client's process events, which nothing else does while the test waits on the
// service.
bool terminou(QProcess& aPdv);
// Waits for the end (killing the client when it does not come) and reads what it wrote.
Execucao conclui(QProcess& aPdv, int aMs);
// Runs the client while the service (if any) keeps working.
Execucao roda(const QString& aPasta, const QStringList& aArgumentos, Vorantisd* aServico = nullptr,
              int aMs = 60000,
              const QProcessEnvironment& aAmbiente = QProcessEnvironment::systemEnvironment());
// The value of a "CHAVE: valor" line of the client's output; empty when there is none.
QString valor(const QString& aSaida, const QString& aChave);

} // namespace ProcessoDoPdv
