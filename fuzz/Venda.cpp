// A sale document as a point of sale queues it or a device returns it: read, written in the
// application's layout, and read again. Only the program's own exception may leave the reader,
// and what the writer produced must read again.
#include "Apoio.h"
#include "common/CodePage.h"
#include "common/Erro.h"
#include "sat/cfe/CFe.h"
#include "sat/driver/SatConfig.h"
#include "sat/modulo/TextoOitoBits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    ApoioFuzz::prepara();
    TSatConfig config;
    config.infCFe_versaoDadosEnt = 0.07;
    TCFe cfe;
    cfe.Inicializa(config, "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT");
    try {
        // As a queued sale arrives: text read from the database, handed over in 8 bits.
        const QByteArray entrada = ApoioFuzz::bytes(dados, tamanho);
        TextoOitoBits::documentoParaModelo(CodePage::deCp1252(entrada));
        cfe.LoadFromXml(entrada);
    } catch (const EVorantis&) {
        return 0;
    }
    const QByteArray escrito = cfe.GerarXml();
    TCFe relido;
    relido.Inicializa(config, "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT");
    try {
        relido.LoadFromXml(escrito);
    } catch (const EVorantis& e) {
        ApoioFuzz::falha("the written sale does not read again", e.mensagem());
    }
    return 0;
}
