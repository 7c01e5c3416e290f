/*
 * Builds test inputs from the sample documents: a sale whose single item is copied to any count,
 * and a model set up the way the SAT module's configuration step leaves it. The item is the span
 * from the first "<det " to the end of the first </det>. Each copy has its nItem="1" renamed to
 * the copy's number, and the copies replace that span.
 */
#include "AmostrasCFe.h"

#include "common/CodePage.h"
#include "sat/cfe/CFe.h"
#include "sat/driver/SatConfig.h"
#include "support/Ambiente.h"

namespace AmostrasCFe
{

QByteArray vendaComItens(int itens)
{
    const QByteArray venda = amostra(QStringLiteral("cfe-teste.xml"));
    const qsizetype inicio = venda.indexOf("<det ");
    // sizeof counts the closing zero, hence the minus one, so fim lands just past the six
    // characters of </det>.
    const qsizetype fim = venda.indexOf("</det>") + int(sizeof("</det>") - 1);
    const QByteArray item = venda.mid(inicio, fim - inicio);
    QByteArray todos;
    for (int n = 1; n <= itens; ++n)
        todos += QByteArray(item).replace("nItem=\"1\"", "nItem=\"" + QByteArray::number(n) + '"');
    return venda.left(inicio) + todos + venda.mid(fim);
}

void inicializaComoNaConfiguracao(TCFe& cfe, TRegTrib regime)
{
    TSatConfig config;
    config.ide_CNPJ = kCnpjSoftwareHouse;
    config.ide_numeroCaixa = 1;
    config.emit_CNPJ = kCnpjEstabelecimento;
    config.emit_IE = kIeEstabelecimento;
    config.emit_cRegTrib = regime;
    config.emit_cRegTribISSQN = TRegTribISSQN::RTISSNenhum;
    config.emit_indRatISSQN = TindRatISSQN::irNao;
    config.infCFe_versaoDadosEnt = kVersaoDoAparelho;
    cfe.Clear();
    cfe.Inicializa(config, CodePage::paraCp1252(kAssinaturaDaConfiguracao));
    cfe.IdentarXML = true;
    cfe.TamanhoIdentacao = 3;
}

} // namespace AmostrasCFe
