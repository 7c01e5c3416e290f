#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// What every fuzzer shares: the application object Qt needs, and a private folder for the files
// the code under test writes.
namespace ApoioFuzz
{

// Creates the application object once and a temporary folder that becomes the base folder;
// returns that folder. The working folder stays where it is: libFuzzer reads its corpus from it.
const QString& prepara();

inline QByteArray bytes(const uint8_t* dados, size_t tamanho)
{
    return QByteArray(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(tamanho));
}

// Stops the run with the input kept, as any crash would.
[[noreturn]] void falha(const char* motivo, const QString& detalhe = QString());

} // namespace ApoioFuzz
