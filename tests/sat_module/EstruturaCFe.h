#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// An element of a generated document as the tests see it: name, attributes, its own text and
// its child elements in order.
struct NoCFe {
    QString nome;
    QMap<QString, QString> atributos;
    QString texto;
    std::vector<NoCFe> filhos;

    // The first child of that name, or null.
    const NoCFe* filho(const QString& aNome) const;
    // The element at a path of child names separated by "/", or null.
    const NoCFe* em(const QString& aCaminho) const;
    // The text at a path; "<ausente>" when there is no such element.
    QString valor(const QString& aCaminho) const;
};

// The root element of a document; nothing and the reader's message when it is not well formed.
std::optional<NoCFe> leDocumento(const QByteArray& aXml, QString* aErro = nullptr);

// Checks a document against the CF-e-SAT layout that the application sends: element order,
// required and optional elements, repetitions, attributes, value formats and values written
// clean (printable ASCII, no blank at either end, no double blank). Returns the problems found,
// each naming its element; an empty list means the document fits.
namespace EstruturaCFe
{

QStringList confereVenda(const NoCFe& aRaiz);
QStringList confereCancelamento(const NoCFe& aRaiz);

} // namespace EstruturaCFe
