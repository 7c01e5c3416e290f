// The emulator's sale input: layout check, amounts, taxes and the answer. Each input meets the
// same device; nothing it changes is kept.
#include "Apoio.h"
#include "Emulador.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    Aparelho aparelho(EmuladorFuzz::pasta());
    EmuladorFuzz::confereSeparacao(
        aparelho.enviarDadosVenda(2, QStringLiteral("12345678"), ApoioFuzz::bytes(dados, tamanho)));
    return 0;
}
