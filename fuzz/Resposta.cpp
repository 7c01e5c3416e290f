// A device's answer as the driver splits it, and the operational status read from it, as UTF-8
// text or in the 8-bit code page.
#include "Apoio.h"
#include "common/CodePage.h"
#include "sat/driver/SatResposta.h"
#include "sat/driver/SatStatus.h"
#include "sat/modulo/RelatorioStatus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    ApoioFuzz::prepara();
    const QByteArray entrada = ApoioFuzz::bytes(dados, tamanho);
    for (const QString& texto : {QString::fromUtf8(entrada), CodePage::deCp1252(entrada)}) {
        TSatResposta resposta;
        resposta.Ler(texto);
        if (resposta.RetornoLst.size() > 1 && resposta.campo(resposta.RetornoLst.size()).isNull())
            ApoioFuzz::falha("the last field is missing", texto);
        TSatStatus status;
        status.Ler(resposta.RetornoLst);
        relatorioDoStatus(status);
    }
    return 0;
}
