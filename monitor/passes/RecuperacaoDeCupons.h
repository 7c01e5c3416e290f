#pragma once

#include <QString>

class ILogMonitor;
class Tdm;
struct TCupomEmAndamento;
class TdmSAT;

// Resolves, before any new coupon is sent, every coupon whose device call a crash or an outage
// cut short (TB_CUPOM_EM_ANDAMENTO rows that no live monitor owns): counts the library crashes
// that the reports in CrashReports name, then asks each coupon's device what became of its
// session. A coupon whose device's library crashed twice on it is not sent to the device again;
// the log says so at every pass until the operator reaches the device from the registry. Claims
// open far longer than any device call, whoever owns them, are named at every pass too.
class TRecuperacaoDeCupons final
{
public:
    TRecuperacaoDeCupons(Tdm& aDm, TdmSAT& aSat, ILogMonitor& aLog, const QString& aPrefixoDeErro);

    // Failures of one coupon are logged and leave its claim in place; a failure to read the
    // claims reaches the caller.
    void doRecuperaCupons();

private:
    void avisaReivindicacoesAntigas();
    void contaFalhasDaBiblioteca();
    void recupera(const TCupomEmAndamento& aReivindicacao);

    Tdm& m_dm;
    TdmSAT& m_sat;
    ILogMonitor& m_log;
    QString m_prefixoDeErro;
};
