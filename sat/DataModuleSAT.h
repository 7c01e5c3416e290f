#pragma once

#include "data/AparelhoSat.h"
#include "data/ResultadoCupom.h"
#include "sat/driver/SatDriver.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <exception>

class Tdm;

// How a sale or cancellation that did not end with the device's authorisation went.
enum class TDesfechoDoEnvio {
    NaoEnviado, // it failed before the device's library was called
    Recusado,   // the device answered this session without authorising it
    Incerto,    // the device may have authorised it: the answer was lost, garbled or unusable
};

// What asking a device about an earlier session found.
enum class TDesfechoDaSessao {
    Autorizado,  // the device authorised it; the results are loaded as after the command itself
    Recusado,    // the device received it and refused it; Mensagem() holds its message
    NaoRecebido, // the device does not know the session: the coupon never reached it
    // The device does not know the session, and its last sale or cancellation was another one
    // (TdmSAT::UltimaSessaoFiscal()): the coupon never reached it only if that one came before.
    OutraSessaoFiscal,
};
class TCFe;
class TCFeCanc;

// The SAT module: owns the process's one SAT driver and prepares it for a registered device
// before every operation, then authorises sales, cancels them, asks a device whether it is free
// and runs the end-to-end test. Like the driver, it serves one thread at a time.
class TdmSAT final
{
public:
    // aDm must outlive the module.
    explicit TdmSAT(Tdm& aDm);
    ~TdmSAT();
    TdmSAT(const TdmSAT&) = delete;
    TdmSAT& operator=(const TdmSAT&) = delete;

    TSatDriver satDriver;

    // Tears the driver down and prepares it anew for the device aAparelho; its activation code is
    // given to the driver from that row until the next set-up.
    void doConfiguraSAT(const TAparelhoSat& aAparelho);
    // The same for the active device of that serial number, read first; with an empty one, for
    // the row under the cursor of Tdm::qryAparelhoSAT.
    void doConfiguraSAT(const QString& aNumeroSerie);
    // Deletes the driver logs dated 90 days or more before today; never raises.
    void doLimparLogSAT();

    // The driver's two events: the activation code of the device set up, and setting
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
    // doAutorizaCupom for a sale ("V"), doCancelaCupom for a cancellation ("C").
    void doEnviaCupom(const QString& aTipoCupom, const QString& aXML);
    // What the device's last sale ("V") or cancellation ("C") left to store in its row.
    TResultadoCupom resultado(const QString& aTipoCupom) const;

    // Draws the session number that the next sale or cancellation will use, outside aRecentes
    // (Tdm::doSessoesRecentes).
    qint32 doReservaSessao(const QSet<qint32>& aRecentes = {});
    // The session drawn is set aside for commands in between (TSatDriver::SoltaSessaoReservada)
    // and made the next command's again.
    void doSoltaSessaoReservada();
    void doReservaSessaoSorteada(qint32 aSessao);
    // The coupon that the next device calls are made for, named in a crash report.
    void defineCupomDaChamada(qint32 aIdCupom);
    // After doAutorizaCupom or doCancelaCupom raised: whether the device can have authorised it.
    TDesfechoDoEnvio desfechoDoEnvio() const { return m_desfecho; }
    // Asks the prepared device what became of a sale ("V") or cancellation ("C") sent under
    // aSessao: ConsultarNumeroSessao, and ConsultarUltimaSessaoFiscal where the device does not
    // keep the session. Raises with the reason when the device cannot tell (busy, absent, a
    // failed call).
    TDesfechoDaSessao doConsultaSessao(qint32 aSessao, const QString& aTipoCupom);
    // The refusal in the device's last answer, as doAutorizaCupom ("V") or doCancelaCupom ("C")
    // would have raised it.
    QString MensagemDaRecusa(const QString& aTipoCupom) const;
    // Whether the device's last answer authorised that session; its document may still have
    // been unusable.
    bool AutorizouSessao(qint32 aSessao, const QString& aTipoCupom) const;
    // The access key that the device's last answer names (44 digits), whatever became of its
    // document.
    QString ChaveDaResposta() const;
    // The operator reached the device from the registry: coupons whose device call crashed its
    // library may be sent to it again.
    void doAparelhoVerificado(const QString& aNumeroSerie);
    // Whether the last device operation that raised failed in the device itself rather than in
    // its answer: its host crashed, hung past its time-out or answered out of format, or its
    // library could not be loaded. Such a device is set aside (Tdm::doQuarentenaDoAparelho).
    bool AparelhoQuebrou() const { return m_aparelhoQuebrou; }
    // After doConsultaSessao gave Autorizado: what differs between the coupon a claim sent,
    // aEnviado (the row's document), and the one the device kept under the session; empty when
    // they are the same coupon.
    QString DiferencasDoRecuperado(const QString& aTipoCupom, const QString& aEnviado) const;
    // After doConsultaSessao gave OutraSessaoFiscal: the session of the device's last sale or
    // cancellation.
    qint32 UltimaSessaoFiscal() const { return m_ultimaSessaoFiscal; }
    // Why the copy of the authorised document could not be saved; empty when it was.
    QString FalhaDeCopia() const { return satDriver.FalhaDeCopia(); }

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
    void classificaFalha(int aChamadasAntes, int aSucesso);
    void anotaQuebra(const std::exception& e);

    Tdm& m_dm;
    // The device the driver was last prepared for.
    TAparelhoSat m_aparelho;
    TDesfechoDoEnvio m_desfecho = TDesfechoDoEnvio::NaoEnviado;
    qint32 m_idCupom = 0;
    bool m_aparelhoQuebrou = false;
    qint32 m_ultimaSessaoFiscal = 0;
    // Owned by satDriver.
    TCFe* m_cfe;
    TCFeCanc* m_cfeCanc;
};

// The program's one module, set by whoever creates it.
extern TdmSAT* dmSAT;
