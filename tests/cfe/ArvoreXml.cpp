/*
 * Turns a document into NoXml nodes with QXmlStreamReader and answers path lookups on them.
 * leArvore skips to the first start element. leElemento then recurses once per child element and
 * returns at the matching end tag. busca walks the finished tree one path step at a time.
 */
#include "ArvoreXml.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <stdexcept>

namespace
{

NoXml leElemento(QXmlStreamReader& xml)
{
    NoXml no;
    no.nome = xml.name().toString();
    for (const QXmlStreamAttribute& atributo : xml.attributes())
        no.atributos.insert(atributo.name().toString(), atributo.value().toString());
    // Character data is appended to texto, including the whitespace between child elements;
    // comments and processing instructions are passed over.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement())
            no.filhos.push_back(leElemento(xml));
        else if (xml.isCharacters())
            no.texto += xml.text();
        else if (xml.isEndElement())
            break;
    }
    return no;
}

} // namespace

const NoXml* NoXml::busca(const QString& caminho) const
{
    // Each step is a name optionally followed by a bracketed index, like det[2]. A step that does
    // not match, such as an empty one from a doubled or trailing slash, fails the whole lookup.
    static const QRegularExpression passo(QStringLiteral("^([^\\[]+)(?:\\[(\\d+)\\])?$"));
    const NoXml* atual = this;
    for (const QString& parte : caminho.split(u'/')) {
        const auto achado = passo.match(parte);
        if (!achado.hasMatch())
            return nullptr;
        const QString nome = achado.captured(1);
        // ordem counts down over the siblings named nome, so det[2] skips the first det and stops
        // at the second. An index of 0 goes to -1 and never reaches zero, so it finds nothing.
        int ordem = achado.captured(2).isEmpty() ? 1 : achado.captured(2).toInt();
        const NoXml* proximo = nullptr;
        for (const NoXml& filho : atual->filhos) {
            if (filho.nome == nome && --ordem == 0) {
                proximo = &filho;
                break;
            }
        }
        if (!proximo)
            return nullptr;
        atual = proximo;
    }
    return atual;
}

QString NoXml::valor(const QString& caminho) const
{
    const NoXml* no = busca(caminho);
    return no ? no->texto : QStringLiteral("<ausente>");
}

QStringList NoXml::nomesDosFilhos() const
{
    QStringList nomes;
    for (const NoXml& filho : filhos)
        nomes.append(filho.nome);
    return nomes;
}

NoXml leArvore(const QByteArray& documento)
{
    QXmlStreamReader xml(documento);
    while (!xml.atEnd() && !xml.isStartElement())
        xml.readNext();
    if (!xml.isStartElement())
        throw std::runtime_error("no element in the document");
    NoXml raiz = leElemento(xml);
    // The rest is read to the end so that hasError also reports faults after the root element or
    // inside it, where leElemento stopped early.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        throw std::runtime_error("not well formed: " + xml.errorString().toStdString());
    return raiz;
}
