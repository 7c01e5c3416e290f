/*
 * Runs the pass bodies that etapasDosPasses gives the program against the test's own modules,
 * which are published in the globals dm and dmSAT for the fixture's lifetime. The tests cover the
 * monitor lock file, which a child process (ProcessoComTrava) holds or probes as a second monitor,
 * answering "TRAVADO" or "OCUPADO". They also cover the persistence module's turn held through the
 * pass, a lock that cannot be opened, and a failing sales pass inside TCicloMonitor. The rest
 * cover the APARELHOS_EM_PARALELO key and the lines each body writes when a module is missing.
 */
#include "monitor/passes/EtapasDosPasses.h"

#include "AmbientePasses.h"
#include "ProcessoComTrava.h"
#include "common/PastaBase.h"
#include "monitor/CicloMonitor.h"
#include "monitor/passes/TravaDoMonitor.h"

#include <future>
#include <ostream>

using namespace Qt::StringLiterals;

namespace
{

// The program's bodies run on the modules of the test, published as the program publishes its
// own.
class EtapasDoPrograma : public ComAparelhos
{
protected:
    EtapasDoPrograma()
    {
        dm = modDados.get();
        dmSAT = modSat.get();
    }
    // Clears the globals before the fixture's modules go away, so no body is left pointing at
    // them.
    ~EtapasDoPrograma() override
    {
        dmSAT = nullptr;
        dm = nullptr;
    }

    // Runs sales and then cancellations on the same log, as one cycle does, without TCicloMonitor.
    void passe()
    {
        etapas.doProcessaVendas(log);
        etapas.doProcessaCancelamentos(log);
    }

    QString arquivoDaTrava() const { return base.arquivo(u"MONITOR.LOCK"_s); }

    TEtapasDoMonitor etapas = etapasDosPasses();
};

TEST_F(EtapasDoPrograma, APassThatFindsAnotherMonitorAtWorkDoesNothingUntilItIsGone)
{
    const DispositivoEmulado& aparelho = registraAparelho(u"900000001"_s);
    const qint32 venda = insereVenda(u"161"_s);
    const QVariantMap antes = cupom(venda);

    ProcessoComTrava outroMonitor(arquivoDaTrava());
    ASSERT_EQ(outroMonitor.resposta(), u"TRAVADO"_s);
    passe();
    // Not even a flush happens (esvaziamentos 0). A pass that finds the lock held writes nothing,
    // changes no row and calls no device.
    EXPECT_EQ(log.registro(), QList<LogGravado::Linha>());
    EXPECT_EQ(log.esvaziamentos(), 0);
    EXPECT_EQ(cupom(venda), antes);
    EXPECT_EQ(aparelho.linhasDoLog(), QStringList());

    outroMonitor.mata();
    // Once the holder is killed, the next pass takes the lock, ends the sale and runs the
    // cancellation pass through to its empty queue.
    passe();
    EXPECT_EQ(cupom(venda).value(u"STATUS_CUPOM"_s), u"F"_s);
    EXPECT_EQ(log.linhas().last(), u"Não existem Cupons para Cancelar ..."_s);
}

TEST_F(EtapasDoPrograma, EachPassHoldsTheLockAndThePersistenceModuleWhileItRuns)
{
    registraAparelho(u"900000001"_s);
    insereVenda(u"171"_s);
    // A cancellation on the unregistered 900000009 gives the cancellation pass lines of its own to
    // check while it holds the lock.
    insereCancelamento(u"172"_s, u"<CFe/>"_s, 900000009);
    QStringList vistoDeFora;
    // Every line the pass writes is checked from outside while the pass is still running.
    // launch::async forces the turn attempt onto a separate thread, and get waits for its answer
    // before the line is recorded.
    log.aoEscrever([&](const QString& aTexto) {
        // Another thread stands for the registry window, another process for a second monitor.
        const bool moduloLivre = std::async(std::launch::async, [] {
                                     return TTurno::tenta(dm->uso()).has_value();
                                 }).get();
        ProcessoComTrava outroMonitor(arquivoDaTrava());
        vistoDeFora << aTexto + u" | "_s + (moduloLivre ? u"módulo livre"_s : u"módulo em uso"_s) +
                           u" | "_s + outroMonitor.resposta();
    });

    passe();

    ASSERT_FALSE(vistoDeFora.isEmpty());
    for (const QString& visto : vistoDeFora)
        EXPECT_TRUE(visto.endsWith(u" | módulo em uso | OCUPADO"_s)) << visto.toStdString();
    log.aoEscrever({});
    // Both the turn and the lock are free again once the pass returns.
    EXPECT_TRUE(TTurno::tenta(dm->uso()).has_value());
    EXPECT_TRUE(TTravaDoMonitor::tenta(arquivoDaTrava()).has_value());
}

TEST_F(EtapasDoPrograma, ALockThatCannotBeOpenedIsThePassFailureLine)
{
    registraAparelho(u"900000001"_s);
    const qint32 venda = insereVenda(u"181"_s);
    const QString arquivoComum = base.arquivo(u"comum"_s);
    escreveArquivo(arquivoComum, "x");
    // A regular file named comum makes any path beneath it impossible to create, so the lock file
    // cannot be opened.
    PastaBase::substituiParaTestes(arquivoComum + u"/base"_s);

    passe();

    const QStringList linhas = log.linhas();
    // There is one line per body: each reports the lock and stops, leaving the sale pending with
    // no attempt counted.
    ASSERT_EQ(linhas.size(), 2) << linhas.join(u'\n').toStdString();
    EXPECT_TRUE(linhas.at(0).startsWith(
        u"[ERRO MONITOR VENDAS] Não foi possível abrir a trava do monitor "_s));
    EXPECT_TRUE(linhas.at(1).startsWith(
        u"[ERRO MONITOR CANCELAMENTOS] Não foi possível abrir a trava do monitor "_s));
    EXPECT_EQ(cupom(venda).value(u"STATUS_PROCESSAMENTO"_s), u"A"_s);
    EXPECT_TRUE(tentativas(venda).isNull());
}

TEST_F(EtapasDoPrograma, ASalesPassWithAFailureLineLeavesTheCancellationPassOfTheCycleToRun)
{
    // The expected lines run past the sales pass's quarantine and attempts into the cancellation
    // pass, so a failure line ends only its own body.
    estragaAparelho(registraAparelho(u"900000001"_s), true);
    insereVenda(u"191"_s);
    TCicloMonitor ciclo;
    ciclo.defineEtapas([this] { etapas.doProcessaVendas(log); },
                       [this] { etapas.doProcessaCancelamentos(log); });

    ciclo.doMonitoraFila();

    EXPECT_EQ(
        log.visiveis(),
        (QStringList{u"Carregando Aparelhos SAT ..."_s, u"Carregando Fila de Cupons de Venda ..."_s,
                     u"Configurando Aparelho SAT ..."_s,
                     u"[ERRO MONITOR VENDAS] Arquivo não encontrado: "_s +
                         pastaDosAparelhos.arquivo(u"ausente/libsat.so"_s),
                     u"Aparelho Série 900000001 fica em quarentena por 30 s; os outros aparelhos "
                     "atendem a fila ..."_s,
                     u"Acumulando tentativas ..."_s, u"Finalizando monitoramento de Vendas ..."_s,
                     u"Carregando Fila de Cupons para Cancelamento ..."_s,
                     u"Não existem Cupons para Cancelar ..."_s}));
}

TEST_F(EtapasDoPrograma, APARELHOS_EM_PARALELOSetToOneHandsTheQueueToOneWorkerPerDevice)
{
    registraAparelho(u"900000001"_s);
    struct Caso {
        QString valor; // null: the key is absent
        QString autorizando;
    };
    // Absent, 0 and 2 give the plain line. Only 1 gives one worker per device, with lines prefixed
    // by the serial.
    const Caso casos[] = {{QString(), u"Autorizando Venda 1 ..."_s},
                          {u"0"_s, u"Autorizando Venda 2 ..."_s},
                          {u"1"_s, u"[900000001] Autorizando Venda 3 ..."_s},
                          {u"2"_s, u"Autorizando Venda 4 ..."_s}};
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valor.isNull() ? std::string("absent") : c.valor.toStdString());
        if (c.valor.isNull())
            removeConfiguracao(diretorio, u"APARELHOS_EM_PARALELO"_s);
        else
            configura(u"APARELHOS_EM_PARALELO"_s, c.valor);
        // Each case inserts its own sale, numbered by n, and zeroes the log so the filter sees
        // only this pass.
        const qint32 venda = insereVenda(QString::number(++n));
        log.zera();

        etapas.doProcessaVendas(log);

        EXPECT_EQ(log.linhas().filter(u"Autorizando Venda"_s), QStringList{c.autorizando});
        EXPECT_EQ(cupom(venda).value(u"STATUS_CUPOM"_s), u"F"_s);
    }
}

// Without its modules a body says so where its failures go.
struct CasoSemModulo {
    const char* nome;
    bool semDados;
    QStringList linhas;
};

void PrintTo(const CasoSemModulo& aCaso, std::ostream* aSaida)
{
    *aSaida << aCaso.nome;
}

class SemModulo : public EtapasDoPrograma, public ::testing::WithParamInterface<CasoSemModulo>
{
};

TEST_P(SemModulo, EveryBodyReportsTheMissingModule)
{
    // dmSAT is always cleared, so the Data case, where both modules are missing, shows that the
    // data module is reported first.
    if (GetParam().semDados)
        dm = nullptr;
    dmSAT = nullptr;

    passe();
    // The device test body writes its line without the pass prefix.
    etapas.doTestarAparelhos(log);

    EXPECT_EQ(log.linhas(), GetParam().linhas);
}

INSTANTIATE_TEST_SUITE_P(
    Modulos, SemModulo,
    ::testing::Values(
        CasoSemModulo{"Data",
                      true,
                      {u"[ERRO MONITOR VENDAS] O módulo de dados não foi criado !"_s,
                       u"[ERRO MONITOR CANCELAMENTOS] O módulo de dados não foi criado !"_s,
                       u"O módulo de dados não foi criado !"_s}},
        CasoSemModulo{"Sat",
                      false,
                      {u"[ERRO MONITOR VENDAS] O módulo SAT não foi criado !"_s,
                       u"[ERRO MONITOR CANCELAMENTOS] O módulo SAT não foi criado !"_s,
                       u"O módulo SAT não foi criado !"_s}}),
    [](const ::testing::TestParamInfo<CasoSemModulo>& aInfo) { return aInfo.param.nome; });

} // namespace
