/*
 * Reading starts from a cleared copy, so only the document's values remain. Writing stores the
 * text CFeCancXml produces, and PreencheDaVenda builds a fresh cancellation from a sale.
 */
#include "sat/cfe/CFeCanc.h"

#include "sat/cfe/CFe.h"
#include "sat/cfe/CFeCancXml.h"
#include "sat/cfe/GruposCFe.h"
#include "sat/cfe/TextoCFe.h"

using namespace Qt::StringLiterals;

void TCFeCanc::Clear()
{
    infCFe = {};
    ide = {};
    Emit = {};
    dest = {};
    total = {};
    infAdic = {};
    Signature = {};
    m_xml.clear();
}

void TCFeCanc::LoadFromXml(const QByteArray& xml)
{
    // The copy keeps the writing options, which Clear leaves alone, and replaces the model only
    // after le returns without throwing.
    TCFeCanc lido(*this);
    lido.Clear();
    CFeCancXml::le(TextoCFe::decodificaDocumento(xml), lido);
    lido.m_xml = xml;
    *this = std::move(lido);
}

QByteArray TCFeCanc::GerarXml()
{
    m_xml = CFeCancXml::escreve(*this);
    return m_xml;
}

QString TCFeCanc::Chave() const
{
    return GruposCFe::chaveDoId(infCFe.ID);
}

void TCFeCanc::PreencheDaVenda(const TCFe& venda)
{
    Clear();
    infCFe.versao = venda.infCFe.versao;
    infCFe.chCanc = u"CFe"_s + venda.Chave();
    ide.CNPJ = venda.ide.CNPJ;
    ide.signAC = venda.ide.signAC;
    ide.numeroCaixa = venda.ide.numeroCaixa;
    dest.CNPJCPF = venda.dest.CNPJCPF;
}
