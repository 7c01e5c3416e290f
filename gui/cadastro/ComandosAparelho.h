#pragma once

#include "sat/modulo/TravaDoAparelho.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;
class TdmSAT;

// The six device commands of the registry window. Each prepares the SAT module's driver for the
// device of the selected row, runs one ER-SAT function on it with the wait cursor up and shows
// the outcome in the window's message boxes. An empty serial number (no saved row selected) and
// a device test run still using the driver are refused with a message before anything is
// prepared, and so is a device whose lock another process holds (a monitor using it); the lock
// is held until the command ends. Apart from the end-to-end test, a failure of the preparation or
// of the driver goes on to the caller, after the cursor is restored.
class TComandosAparelho final
{
public:
    using Condicao = std::function<bool()>;

    // aTesteEmAndamento tells whether a device test run is using the driver right now.
    TComandosAparelho(QWidget* aJanela, TdmSAT& aSat, Condicao aTesteEmAndamento);

    // "Consultar Status": the answer's message, as information on 8000, as an error otherwise.
    void doConsultaStatus(const QString& aNumeroSerie);
    // "Status Operacional": the seventeen-line report after 10000, the device's message after
    // any other answer.
    void doStatusOperacional(const QString& aNumeroSerie);
    // "Teste Fim a Fim": catches every failure and shows its message.
    void doTesteFimAFim(const QString& aNumeroSerie);
    // "Extrair Log": asks for a file and writes the device's log into it; shows nothing.
    void doExtraiLog(const QString& aNumeroSerie);
    // "Ativar": activates with the software house CNPJ and state 35; shows the whole answer.
    void doAtiva(const QString& aNumeroSerie);
    // "Associar Assinatura": the software house and establishment CNPJs with the signature;
    // the answer goes only to the driver's log.
    void doAssociaAssinatura(const QString& aNumeroSerie);

    static const QString kNenhumAparelho;
    static const QString kTesteEmAndamento;
    static const QString kTesteEnviado;
    static const QString kTesteNaoEnviado;
    // "%1": the serial number.
    static const QString kAparelhoEmUso;

private:
    bool recusa(const QString& aNumeroSerie) const;
    // The device's lock, or empty after the refusal was shown.
    std::optional<TTravaDoAparelho> reserva(const QString& aNumeroSerie) const;
    void configura(const QString& aNumeroSerie);

    QWidget* m_janela;
    TdmSAT& m_sat;
    Condicao m_testeEmAndamento;
};
