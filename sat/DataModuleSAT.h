#pragma once

#include "sat/driver/SatDriver.h"

#include <QByteArray>
#include <QString>

class Tdm;
class TCFe;
class TCFeCanc;

// The SAT module: owns the process's one SAT driver and prepares it for a registered device
// before every operation, then authorises sales, cancels them, asks a device whether it is free
// and runs the end-to-end test. Like the driver, it serves one thread at a time.
class TdmSAT final
{
public:
    // Reads the device rows from aDm.qryAparelhoSAT; aDm must outlive the module.
    explicit TdmSAT(Tdm& aDm);
    ~TdmSAT();
    TdmSAT(const TdmSAT&) = delete;
    TdmSAT& operator=(const TdmSAT&) = delete;

    TSatDriver satDriver;

    // Tears the driver down and prepares it anew for one device: with a serial number, the active
    // device of that number; with an empty one, the row under the cursor of qryAparelhoSAT.
    void doConfiguraSAT(const QString& aNumeroSerie);
    // Deletes the driver log dated 90 days before today; never raises.
    void doLimparLogSAT();

    // The driver's two events: the activation code of the current device row, and setting
    // ASSINATURA, each as 8-bit text.
    void satDriverGetcodigoDeAtivacao(QByteArray& Chave);
    void satDriverGetsignAC(QByteArray& Chave);

    // Whether the prepared device answers the availability query with 8000.
    bool doAparelhoEstaLivre();
    // Sends the built-in test sale; whether the device answers it with 9000.
    bool doTesteFimAFim();

    // Sends a queued sale document for authorisation; raises unless the device answers 6000.
    void doAutorizaCupom(const QString& aXML);
    // Cancels the authorised sale document aXML; raises unless the device answers 7000.
    void doCancelaCupom(const QString& aXML);

    // What the last sale or cancellation left in the driver, read at the moment of the call.
    int NumeroCupom() const;
    QString ChaveCupom() const;
    QString XMLAutorizado() const;
    int NumeroSerie() const;
    int Retorno() const;
    QString Mensagem() const;
    int NumeroSessao() const;
    int NumeroCupomCanc() const;
    QString ChaveCupomCanc() const;
    QString XMLAutorizadoCanc() const;

    // The driver's document models with their fields.
    TCFe& CFe() { return *m_cfe; }
    TCFeCanc& CFeCanc() { return *m_cfeCanc; }

private:
    Tdm& m_dm;
    // Owned by satDriver.
    TCFe* m_cfe;
    TCFeCanc* m_cfeCanc;
};

// The program's one module, set by whoever creates it.
extern TdmSAT* dmSAT;
