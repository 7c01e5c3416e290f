// The emulator's cancellation input, against a device whose last sale can be cancelled; the
// input's first line is the key the application names, the rest the cancellation document.
#include "Apoio.h"
#include "Emulador.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    const QByteArray entrada = ApoioFuzz::bytes(dados, tamanho);
    const qsizetype fim = entrada.indexOf('\n');
    QString chave = EmuladorFuzz::chaveDaUltimaVenda();
    QByteArray documento = entrada;
    if (fim >= 0) {
        chave = QString::fromUtf8(entrada.left(fim));
        documento = entrada.mid(fim + 1);
    }
    Aparelho aparelho(EmuladorFuzz::pasta());
    EmuladorFuzz::confereSeparacao(
        aparelho.cancelarUltimaVenda(3, QStringLiteral("12345678"), chave, documento));
    return 0;
}
