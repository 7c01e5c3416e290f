/*
 * Reading parses the decoded document into a copy of the model and swaps it in only on success.
 * Writing delegates to CFeEscrita and stores the text it returns, which XmlText then gives back.
 * Inicializa fills the header from the configuration.
 */
#include "sat/cfe/CFe.h"

#include "common/CodePage.h"
#include "sat/cfe/CFeEscrita.h"
#include "sat/cfe/CFeLeitura.h"
#include "sat/cfe/GruposCFe.h"
#include "sat/cfe/TextoCFe.h"
#include "sat/driver/SatConfig.h"

namespace
{

constexpr int kModeloCFeSat = 59;

} // namespace

void TCFe::Clear()
{
    infCFe = {};
    ide = {};
    Emit = {};
    dest = {};
    entrega = {};
    Det.clear();
    Total = {};
    Pagto = {};
    InfAdic = {};
    Signature = {};
    m_xml.clear();
}

void TCFe::LoadFromXml(const QByteArray& xml)
{
    // Working on a copy means a throw from CFeLeitura::le leaves *this untouched, while the copy
    // keeps the model's values for whatever the document omits.
    TCFe lido(*this);
    if (xml.contains("<nserieSAT>"))
        lido.Clear();
    CFeLeitura::le(TextoCFe::decodificaDocumento(xml), lido);
    lido.m_xml = xml;
    *this = std::move(lido);
}

QByteArray TCFe::GerarXml()
{
    m_xml = CFeEscrita::escreve(*this);
    return m_xml;
}

QString TCFe::Chave() const
{
    return GruposCFe::chaveDoId(infCFe.ID);
}

void TCFe::Inicializa(const TSatConfig& config, const QByteArray& signAC)
{
    ide.CNPJ = config.ide_CNPJ;
    ide.numeroCaixa = config.ide_numeroCaixa;
    ide.signAC = CodePage::deCp1252(signAC);
    ide.mod = kModeloCFeSat;
    Emit.CNPJ = config.emit_CNPJ;
    Emit.IE = config.emit_IE;
    Emit.IM = config.emit_IM;
    Emit.cRegTrib = config.emit_cRegTrib;
    Emit.cRegTribISSQN = config.emit_cRegTribISSQN;
    Emit.indRatISSQN = config.emit_indRatISSQN;
    infCFe.versaoDadosEnt = config.infCFe_versaoDadosEnt;
}

TDet& TCFe::NovoItem()
{
    TDet item;
    // Numbering follows the last item, not the count: with items numbered 1 and 5, the new one
    // gets 6.
    item.nItem = Det.empty() ? 1 : Det.back().nItem + 1;
    Det.push_back(std::move(item));
    return Det.back();
}
