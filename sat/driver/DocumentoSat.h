#pragma once

#include "sat/driver/SatConfig.h"

#include <QByteArray>
#include <QDate>
#include <QString>

// What the SAT driver needs of a document model, the sale (root CFe) or the cancellation
// (root CFeCanc). The CF-e models implement it; a plain-text model serves before them.
class IDocumentoSat
{
public:
    virtual ~IDocumentoSat() = default;

    // Forgets every field and the document text.
    virtual void Clear() = 0;

    // Reads a document and keeps these bytes as the document text. A sale model clears itself
    // first when the document contains "<nserieSAT>"; a cancellation model always does.
    // Throws EVorantis with a message for the operator when the document cannot be read.
    virtual void LoadFromXml(const QByteArray& xml) = 0;

    // Writes the model out in the application layout, keeps the result as the document text
    // and returns it.
    virtual QByteArray GerarXml() = 0;

    // The document text: the bytes last read or generated; empty when there are none.
    virtual QByteArray XmlText() const = 0;

    // The access key: the Id attribute of infCFe upper-cased with every "CFE" removed.
    virtual QString Chave() const = 0;

    // The emission date (dEmi); an invalid date when the document has none.
    virtual QDate DataEmissao() const = 0;

    // Called by the driver on an empty sale model at the end of a set-up: a model with fields
    // takes ide.CNPJ, ide.numeroCaixa, ide.signAC, ide.mod 59, the emit fields and
    // infCFe.versaoDadosEnt from these values. A model that only keeps text has nothing to fill.
    virtual void Inicializa([[maybe_unused]] const TSatConfig& config,
                            [[maybe_unused]] const QByteArray& signAC)
    {
    }
};
