/*
 * Shuts the test database down on the server in the middle of a pass, from a log callback so that
 * it happens at a chosen line. It checks that the pass then ends with an error line instead of
 * going on, and that the cancellation pass reports its own failure. It also checks that, after
 * liga brings the database back, the next pass ends each sale once. The parallel test checks the
 * same for every worker of processaVendasEmParalelo.
 */
#include "AmbientePasses.h"
#include "support/Ambiente.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace
{

// Shuts the test's own database down on the server, or brings it back, as an administrator
// would; every attachment to it is cut.
void gfix(const QString& aBanco, const QStringList& aArgumentos)
{
    QProcess processo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"ISC_USER"_s, BancoDeTeste::usuario());
    env.insert(u"ISC_PASSWORD"_s, BancoDeTeste::senha());
    processo.setProcessEnvironment(env);
    // Merged channels put gfix's error output into the readAll used in the exception text.
    processo.setProcessChannelMode(QProcess::MergedChannels);
    processo.start(programaExterno(u"gfix"_s, u"firebird3.0-utils"_s),
                   aArgumentos + QStringList{u"localhost/3050:"_s + aBanco});
    // A timeout after 60 s or a non-zero exit throws, so a test never goes on against a database
    // in an unknown state.
    if (!processo.waitForFinished(60000) || processo.exitCode() != 0)
        throw std::runtime_error("gfix failed: " + processo.readAll().toStdString());
}

class BancoFora : public ComAparelhos
{
protected:
    // A full shutdown with a zero-second force takes effect at once instead of waiting for
    // attachments to end.
    void desliga() { gfix(banco.caminho(), {u"-shut"_s, u"full"_s, u"-force"_s, u"0"_s}); }
    void liga() { gfix(banco.caminho(), {u"-online"_s, u"normal"_s}); }
};

TEST_F(BancoFora, TheDatabaseGoingAwayInThePassEndsItAndTheNextPassCarriesOn)
{
    const DispositivoEmulado& aparelho = registraAparelho(u"900000001"_s);
    const qint32 primeira = insereVenda(u"201"_s);
    const qint32 segunda = insereVenda(u"202"_s);
    bool desligado = false;
    log.aoEscrever([&](const QString& aTexto) {
        // The flag limits the shutdown to the first "Configurando Aparelho SAT ..." line, which
        // comes after the queue is loaded and before the device's sessions are read.
        if (!desligado && aTexto == u"Configurando Aparelho SAT ..."_s) {
            desligado = true;
            desliga();
        }
    });

    processaVendas();
    processaCancelamentos();

    const QStringList linhas = log.linhas();
    // The empty entry at index 4 is the server's own message, whose text varies, so it is only
    // checked as non-empty. Entries 5 and 6 are only looked for, since other lines may come
    // between them.
    const QStringList esperadas = {
        u"Carregando Aparelhos SAT ..."_s,
        u"Carregando Fila de Cupons de Venda ..."_s,
        u"Configurando Aparelho SAT ..."_s,
        u"[ERRO MONITOR VENDAS] [ERRO AO CONSULTAR SESSOES DO APARELHO]: "_s,
        QString(),
        u"Carregando Fila de Cupons para Cancelamento ..."_s,
        u"[ERRO MONITOR CANCELAMENTOS] [ERRO AO CONSULTAR FILA]: "_s};
    ASSERT_GE(linhas.size(), esperadas.size()) << linhas.join(u'\n').toStdString();
    for (qsizetype i = 0; i < 4; ++i)
        EXPECT_EQ(linhas.at(i), esperadas.at(i));
    EXPECT_FALSE(linhas.at(4).isEmpty()) << "the server's own message is missing";
    EXPECT_TRUE(linhas.contains(esperadas.at(5)));
    EXPECT_TRUE(linhas.contains(esperadas.at(6))) << linhas.join(u'\n').toStdString();

    // The callback is cleared before liga, so no later line shuts the database down again.
    log.aoEscrever({});
    liga();
    for (const qint32 id : {primeira, segunda})
        EXPECT_EQ(cupom(id).value(u"STATUS_PROCESSAMENTO"_s), u"A"_s);

    log.zera();
    processaVendas();
    EXPECT_EQ(log.visiveis().last(), u"Finalizando monitoramento de Vendas ..."_s);
    for (const qint32 id : {primeira, segunda}) {
        EXPECT_EQ(cupom(id).value(u"STATUS_CUPOM"_s), u"F"_s);
        // One attempt each shows that the failed pass added nothing to the count.
        EXPECT_EQ(tentativas(id), 1);
    }
    EXPECT_EQ(chamadas(aparelho, u"EnviarDadosVenda"_s), 2)
        << "no sale was sent while the database was away";
}

// In parallel, the first worker to finish a sale shuts the database down: whichever worker meets
// it next ends the pass, the others stop after their sale in hand, and a sale whose device
// answered while the database was away keeps its claim for the next pass, which ends every sale
// exactly once.
TEST_F(BancoFora, TheDatabaseGoingAwayInAParallelPassEndsItForEveryWorker)
{
    registraAparelho(u"900000001"_s);
    registraAparelho(u"900000002"_s);
    QList<qint32> vendas;
    for (int i = 0; i < 6; ++i)
        vendas << insereVenda(QString::number(211 + i));
    bool desligado = false;
    log.aoEscrever([&](const QString& aTexto) {
        // The match uses contains because a worker's lines carry a "[serial] " prefix.
        if (!desligado && aTexto.contains(u"Gravando dados ..."_s)) {
            desligado = true;
            desliga();
        }
    });

    processaVendasEmParalelo();

    log.aoEscrever({});
    liga();
    const QStringList linhas = log.linhas();
    EXPECT_FALSE(
        linhas.filter(QRegularExpression(u"^\\[90000000[12]\\] \\[ERRO MONITOR VENDAS\\] "_s))
            .isEmpty())
        << linhas.join(u'\n').toStdString();
    EXPECT_FALSE(linhas.contains(u"Finalizando monitoramento de Vendas ..."_s));
    // No attempts rule ran: the pass ended before reaching it, so the failure raised no sale's
    // count.
    EXPECT_TRUE(linhas.filter(u"Acumulando tentativas ..."_s).isEmpty())
        << linhas.join(u'\n').toStdString();

    log.zera();
    processaVendasEmParalelo();
    EXPECT_EQ(log.linhas().last(), u"Finalizando monitoramento de Vendas ..."_s)
        << log.linhas().join(u'\n').toStdString();
    esperaUmCupomPorVenda(vendas);
    for (const qint32 id : vendas)
        EXPECT_EQ(tentativas(id), 1);
}

} // namespace
