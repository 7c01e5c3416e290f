#pragma once

class ILogMonitor;
class Tdm;
class TdmSAT;

// The device test run: empties the log and writes, for every active device, least used first,
// whether it answers that it is free. The first failure stops the run and its message, as it
// is, becomes the last line. Nothing is written to the database. The caller holds both modules
// for the whole run.
class TTesteDeAparelhos final
{
public:
    TTesteDeAparelhos(Tdm& aDm, TdmSAT& aSat, ILogMonitor& aLog);

    void doTestarAparelhos();

private:
    void testaAparelhos();

    Tdm& m_dm;
    TdmSAT& m_sat;
    ILogMonitor& m_log;
};
