#pragma once

#include "sat/cfe/CFeTipos.h"
#include "sat/driver/DocumentoSat.h"

#include <vector>

// The CF-e-SAT sale document (root CFe): reads what the application or the device wrote and
// writes the application's layout back.
class TCFe final : public IDocumentoSat
{
public:
    static constexpr int kMaximoDeItens = 500;

    TinfCFe infCFe;
    Tide ide;
    // "emit" is a Qt keyword, so this group alone is capitalised.
    Temit Emit;
    Tdest dest;
    Tentrega entrega;
    std::vector<TDet> Det;
    TTotal Total;
    TPagto Pagto;
    TInfAdic InfAdic;
    TSignature Signature;

    // Writing options; Clear leaves them alone.
    bool IdentarXML = false;
    int TamanhoIdentacao = 3;
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    bool AjustarTagNro = true;

    void Clear() override;

    // Reads the document over the model. A document holding "<nserieSAT>" (one the device
    // authorised) clears the model first; otherwise ide is replaced when the document has one,
    // emit keeps the model's values the document leaves blank, and the infCFe versions keep
    // the model's when absent or not numbers. On failure the model is left as it was.
    void LoadFromXml(const QByteArray& xml) override;

    // The application's layout; becomes the document text.
    QByteArray GerarXml() override;

    QByteArray XmlText() const override { return m_xml; }
    QString Chave() const override;
    QDate DataEmissao() const override { return ide.dEmi; }

    // The header a set-up gives the empty model: the software house's CNPJ, the register
    // number, the signature (8-bit text), model 59, the establishment's fields and the layout
    // version.
    void Inicializa(const TSatConfig& config, const QByteArray& signAC) override;

    // Appends an item numbered after the last one.
    TDet& NovoItem();

private:
    QByteArray m_xml;
};
