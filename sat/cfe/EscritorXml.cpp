/*
 * Builds the bytes of a CF-e document with a QXmlStreamWriter that writes into a QByteArray
 * member, indented as TOpcoesEscrita asks. Callers open and close elements and add attributes and
 * leaf values in document order. Text passes through TextoCFe::ajustaTexto with the configured
 * rules, and numbers go through NumeroCFe formatting. documento ends the writing and returns the
 * body with an XML declaration in front.
 */
#include "sat/cfe/EscritorXml.h"

#include "sat/cfe/NumeroCFe.h"

using namespace Qt::StringLiterals;

TEscritorXml::TEscritorXml(const TOpcoesEscrita& opcoes)
    : m_opcoes(opcoes)
    , m_xml(&m_bytes)
{
    m_xml.setAutoFormatting(opcoes.identar);
    m_xml.setAutoFormattingIndent(opcoes.tamanhoIdentacao);
}

void TEscritorXml::abre(const QString& nome)
{
    m_xml.writeStartElement(nome);
}

void TEscritorXml::fecha()
{
    m_xml.writeEndElement();
}

void TEscritorXml::vazio(const QString& nome)
{
    m_xml.writeEmptyElement(nome);
}

void TEscritorXml::atributo(const QString& nome, const QString& valor)
{
    m_xml.writeAttribute(nome, ajusta(valor));
}

void TEscritorXml::texto(const QString& nome, const QString& valor)
{
    m_xml.writeTextElement(nome, ajusta(valor));
}

void TEscritorXml::textoOpcional(const QString& nome, const QString& valor)
{
    const QString ajustado = ajusta(valor);
    // An element whose text is empty after ajusta is left out entirely.
    if (!ajustado.isEmpty())
        m_xml.writeTextElement(nome, ajustado);
}

QString TEscritorXml::ajusta(const QString& valor) const
{
    return TextoCFe::ajustaTexto(valor, m_opcoes.regras);
}

void TEscritorXml::decimal(const QString& nome, double valor, int casas)
{
    m_xml.writeTextElement(nome, NumeroCFe::formataDecimal(valor, casas));
}

void TEscritorXml::decimalOpcional(const QString& nome, double valor, int casas)
{
    // The element is left out when arredonda gives zero for the value at the given number of
    // decimals.
    if (NumeroCFe::arredonda(valor, casas) != 0)
        decimal(nome, valor, casas);
}

void TEscritorXml::valorUnitario(const QString& nome, double valor)
{
    m_xml.writeTextElement(nome, NumeroCFe::formataValorUnitario(valor));
}

void TEscritorXml::inteiro(const QString& nome, int valor, int digitos)
{
    // Pads with zeros on the left, so 2 with 3 digits becomes 002.
    m_xml.writeTextElement(nome, QString::number(valor).rightJustified(digitos, u'0'));
}

QByteArray TEscritorXml::documento()
{
    // writeEndDocument closes any elements still open.
    m_xml.writeEndDocument();
    QByteArray corpo = m_bytes.trimmed();
    // Text values hold no line break and the writer escapes those of attributes, so every
    // line feed left is one the indentation put between elements.
    if (m_opcoes.identar)
        corpo.replace('\n', "\r\n");
    // The declaration is prepended here, directly before the trimmed body, with no line break
    // between them.
    return QByteArrayLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>)") + corpo;
}
