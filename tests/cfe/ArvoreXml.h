#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <vector>

// A document read into a plain tree, so that tests can look fields up by path.
struct NoXml {
    QString nome;
    QMap<QString, QString> atributos;
    QString texto;
    std::vector<NoXml> filhos;

    // The element at a path below this one, "infCFe/det[2]/prod/qCom", where [n] counts the
    // siblings of that name from 1; nullptr when there is none.
    const NoXml* busca(const QString& caminho) const;

    // The text at that path, or "<ausente>" when the element does not exist.
    QString valor(const QString& caminho) const;
    bool existe(const QString& caminho) const { return busca(caminho) != nullptr; }

    // The names of the children, in order.
    QStringList nomesDosFilhos() const;
};

// Reads a whole document; throws std::runtime_error when it is not well formed.
NoXml leArvore(const QByteArray& documento);
