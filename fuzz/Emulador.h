#pragma once

#include "Aparelho.h"

#include <QString>

// An emulated device in the fuzzer's folder, activated and associated for the sample documents,
// with one sale authorised so that there is a last sale to cancel.
namespace EmuladorFuzz
{

const QString& pasta();
// The key of the last sale, with "CFe" in front.
const QString& chaveDaUltimaVenda();

// The answer must split into the fields the device put in it.
void confereSeparacao(const Resposta& resposta);

} // namespace EmuladorFuzz
