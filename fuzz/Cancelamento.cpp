// A cancellation document as a device returns it: read, written and read again.
#include "Apoio.h"
#include "common/Erro.h"
#include "sat/cfe/CFeCanc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    ApoioFuzz::prepara();
    TCFeCanc canc;
    try {
        canc.LoadFromXml(ApoioFuzz::bytes(dados, tamanho));
    } catch (const EVorantis&) {
        return 0;
    }
    const QByteArray escrito = canc.GerarXml();
    TCFeCanc relido;
    try {
        relido.LoadFromXml(escrito);
    } catch (const EVorantis& e) {
        ApoioFuzz::falha("the written cancellation does not read again", e.mensagem());
    }
    return 0;
}
