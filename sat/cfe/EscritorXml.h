#pragma once

#include "sat/cfe/TextoCFe.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamWriter>

struct TOpcoesEscrita {
    bool identar = false;
    int tamanhoIdentacao = 3;
    TextoCFe::TRegrasTexto regras;
};

// Writes a CF-e document in the layout's formats: text values cleaned by the text rules,
// numbers with a decimal point, codes padded with zeros; one element a line with CR LF when
// indenting, one line otherwise; UTF-8 behind the XML declaration.
class TEscritorXml final
{
public:
    explicit TEscritorXml(const TOpcoesEscrita& opcoes);

    void abre(const QString& nome);
    void fecha();
    void vazio(const QString& nome);
    void atributo(const QString& nome, const QString& valor);

    // A text element, written even when its value ends up empty.
    void texto(const QString& nome, const QString& valor);
    // A text element written only when its cleaned value is not empty.
    void textoOpcional(const QString& nome, const QString& valor);
    QString ajusta(const QString& valor) const;

    void decimal(const QString& nome, double valor, int casas);
    // A number written only when it is not zero at the decimals written.
    void decimalOpcional(const QString& nome, double valor, int casas);
    void valorUnitario(const QString& nome, double valor);
    // An integer with leading zeros up to this many digits.
    void inteiro(const QString& nome, int valor, int digitos);

    // Closes every open element and returns the document.
    QByteArray documento();

private:
    TOpcoesEscrita m_opcoes;
    // What the writer wrote so far, in UTF-8.
    QByteArray m_bytes;
    QXmlStreamWriter m_xml;
};
