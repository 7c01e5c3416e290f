#pragma once

#include <QString>
#include <QStringList>

class DispositivoEmulado;

// The emulated device's own log lines that record a call of this library function.
QStringList chamadasAoAparelho(const DispositivoEmulado& aAparelho, const QString& aFuncao);
// How many times the device's library was called with this function.
int chamadas(const DispositivoEmulado& aAparelho, const QString& aFuncao);
// Every library call the device received, by function name, in order.
QStringList funcoesChamadas(const DispositivoEmulado& aAparelho);
// How many documents (sales and cancellations) the device has issued, from its own numbering.
int cuponsEmitidos(const DispositivoEmulado& aAparelho);

// The texts of a driver log's entries, without their time stamps; an entry may span lines.
QStringList entradasDoLog(const QString& aArquivo);
