#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>
#include <vector>

// A small element tree for the CF-e documents: elements with attributes and either text or
// child elements (the layout has no mixed content). Names are local names; namespaces of the
// input are dropped.
class NoXml final
{
public:
    NoXml() = default;
    explicit NoXml(QString nome, QString texto = QString());

    const QString& nome() const { return m_nome; }
    const QString& texto() const { return m_texto; }
    void defineTexto(const QString& texto) { m_texto = texto; }

    QString atributo(const QString& nome) const;
    bool temAtributo(const QString& nome) const;
    void defineAtributo(const QString& nome, const QString& valor);
    const QList<QPair<QString, QString>>& atributos() const { return m_atributos; }

    const std::vector<NoXml>& filhos() const { return m_filhos; }
    std::vector<NoXml>& filhos() { return m_filhos; }
    const NoXml* filho(const QString& nome) const;
    NoXml* filho(const QString& nome);
    std::vector<const NoXml*> filhosChamados(const QString& nome) const;
    // The text of the child of that name; empty when there is none.
    QString textoDe(const QString& nome) const;
    NoXml& acrescenta(NoXml filho);

    // The element in canonical XML (C14N 1.0 without comments): no declaration, attributes in
    // order of name, empty elements as a start and an end tag. Documents are written this way
    // whole, so that the digest of an element is the digest of its text in the document.
    QString canonico() const;

    // Reads a document. A document type declaration, a syntax error or trailing content gives
    // nothing and the reason in *erro.
    static std::optional<NoXml> le(const QByteArray& xml, QString* erro);

private:
    void escreve(QString& saida) const;

    QString m_nome;
    QList<QPair<QString, QString>> m_atributos;
    QString m_texto;
    std::vector<NoXml> m_filhos;
};
