#pragma once

#include "sat/cfe/CFeTipos.h"
#include "sat/driver/DocumentoSat.h"

class TCFe;

struct TinfCFeCanc {
    QString ID;     // the cancellation's access key: 44 digits, without "CFe"
    QString chCanc; // "CFe" + the key of the sale cancelled
    double versao = 0;
    QDate dEmi; // emission of the sale cancelled
    QTime hEmi;
};

struct TTotalCanc {
    double vCFe = 0;
};

// The CF-e-SAT cancellation document (root CFeCanc).
class TCFeCanc final : public IDocumentoSat
{
public:
    TinfCFeCanc infCFe;
    Tide ide;
    // "emit" is a Qt keyword, so this group alone is capitalised.
    Temit Emit;
    Tdest dest;
    TTotalCanc total;
    TInfAdic infAdic;
    TSignature Signature;

    // Writing options; Clear leaves them alone.
    bool IdentarXML = false;
    int TamanhoIdentacao = 3;
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;

    void Clear() override;

    // Clears the model, then reads the document. On failure the model is left as it was.
    void LoadFromXml(const QByteArray& xml) override;

    // The cancellation as the application sends it; becomes the document text.
    QByteArray GerarXml() override;

    QByteArray XmlText() const override { return m_xml; }
    QString Chave() const override;
    QDate DataEmissao() const override { return ide.dEmi; }

    // Clears the model and takes from the sale to cancel its layout version, its key as
    // chCanc, the software house's CNPJ, the signature, the register number and the buyer.
    void PreencheDaVenda(const TCFe& venda);

private:
    QByteArray m_xml;
};
