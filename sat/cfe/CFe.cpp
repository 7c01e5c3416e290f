#include "sat/cfe/CFe.h"

#include "sat/cfe/CFeEscrita.h"
#include "sat/cfe/CFeLeitura.h"
#include "sat/cfe/GruposCFe.h"
#include "sat/cfe/TextoCFe.h"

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

TDet& TCFe::NovoItem()
{
    TDet item;
    item.nItem = Det.empty() ? 1 : Det.back().nItem + 1;
    Det.push_back(std::move(item));
    return Det.back();
}
