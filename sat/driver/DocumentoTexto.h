#pragma once

#include "sat/driver/DocumentoSat.h"

// The driver's model until the CF-e models are installed: it keeps the document bytes as they
// are and finds the access key and the emission date by a plain look-up in them.
class TDocumentoTexto final : public IDocumentoSat
{
public:
    void Clear() override { m_xml.clear(); }
    void LoadFromXml(const QByteArray& xml) override { m_xml = xml; }
    QByteArray GerarXml() override { return m_xml; }
    QByteArray XmlText() const override { return m_xml; }
    QString Chave() const override;
    QDate DataEmissao() const override;

private:
    QByteArray m_xml;
};
