/*
 * Runs the cancellations pass against emulated SAT devices and checks the log lines it writes, the
 * queue rows it updates and the commands each device receives. Each test registers devices,
 * authorizes a sale directly on one, queues a cancellation of that sale, calls
 * processaCancelamentos and reads the row back through cupom. When the device is busy or not
 * registered, the count rises by two in one pass. The attempts step gives a row up only when it
 * reads exactly 2, so the starting count decides the outcome.
 */
#include "AmbientePasses.h"

#include <ostream>

using namespace Qt::StringLiterals;

namespace
{

using Linha = LogGravado::Linha;

// Fixture that only adds a way to make a registered device busy or free between passes.
class PasseDeCancelamentos : public ComAparelhos
{
protected:
    // The configuration comes back as a local copy, so the change reaches the device only through
    // altera.
    void ocupa(DispositivoEmulado& aAparelho, bool aOcupado)
    {
        ConfiguracaoEmulador c = aAparelho.configuracao();
        c.ocupado = aOcupado;
        aAparelho.altera(c);
    }
};

TEST_F(PasseDeCancelamentos, AnEmptyQueueAddsTwoLinesAndNothingElse)
{
    // The device is registered only to prove that an empty queue sends it no command.
    const DispositivoEmulado& aparelho = registraAparelho(u"900000001"_s);
    // A line from an earlier pass is written first; esvaziamentos staying 0 shows the
    // cancellations pass adds to the log instead of clearing it.
    log.doAdicionaLog(u"Finalizando monitoramento de Vendas ..."_s);

    processaCancelamentos();

    // With nothing to cancel, the pass ends at the empty-queue line, without the finishing line
    // the other tests expect.
    EXPECT_EQ(log.registro(), (QList<Linha>{
                                  {u"Finalizando monitoramento de Vendas ..."_s, false},
                                  {u"Carregando Fila de Cupons para Cancelamento ..."_s, false},
                                  {u"Não existem Cupons para Cancelar ..."_s, false},
                              }));
    EXPECT_EQ(log.esvaziamentos(), 0);
    EXPECT_EQ(aparelho.linhasDoLog(), QStringList());
}

TEST_F(PasseDeCancelamentos, ACancellationDoneAtTheFirstTryStoresTheCancellationDocument)
{
    // The device starts at 4. The direct sale leaves that count alone, as the busy test below
    // shows by keeping 0, so the one cancellation gives the 5 checked at the end.
    const DispositivoEmulado& aparelho = registraAparelho(u"900000001"_s, 4);
    const QString venda = autorizaDireto(u"900000001"_s);
    // The queued row names the sale by its document and the device by its serial number.
    const qint32 id = insereCancelamento(u"81"_s, venda, 900000001);

    processaCancelamentos();

    EXPECT_EQ(log.registro(), (QList<Linha>{
                                  {u"Carregando Fila de Cupons para Cancelamento ..."_s, false},
                                  {u"Carregando Aparelhos SAT ..."_s, true},
                                  {u"Cancelando Venda 81 ..."_s, false},
                                  {u"Gravando dados ..."_s, false},
                                  {u"Finalizando monitoramento de Cancelamentos ..."_s, false},
                              }));
    const QVariantMap linha = cupom(id);
    EXPECT_EQ(linha.value(u"STATUS_PROCESSAMENTO"_s), u"P"_s);
    EXPECT_EQ(linha.value(u"STATUS_CUPOM"_s), u"F"_s);
    // One attempt was spent, and 7000 is the return code stored for an accepted cancellation.
    EXPECT_EQ(linha.value(u"TENTATIVAS"_s), 1);
    EXPECT_EQ(linha.value(u"CODIGO_RETORNO"_s), 7000);
    EXPECT_EQ(linha.value(u"NUMERO_SERIE_SAT"_s), 900000001);
    // The stored key must be the cancellation's own 44-character key; finding it inside the sale's
    // document would mean the sale key was stored.
    const QString chave = linha.value(u"CHAVE"_s).toString();
    EXPECT_EQ(chave.size(), 44);
    EXPECT_FALSE(venda.contains(chave))
        << "the sale's key was stored instead of the cancellation's";
    const QString xml = linha.value(u"XML_AUTORIZADO"_s).toString();
    // The stored document is the cancellation document and its Id carries the stored key, so key
    // and document come from the same answer.
    EXPECT_TRUE(xml.contains(u"<CFeCanc"_s));
    EXPECT_TRUE(xml.contains(u"Id=\"CFe"_s + chave + u'"'));
    EXPECT_EQ(autorizacoes(u"900000001"_s), 5);
    EXPECT_EQ(chamadas(aparelho, u"CancelarUltimaVenda"_s), 1);
}

TEST_F(PasseDeCancelamentos, EachCancellationGoesToItsOwnDeviceAndTheLogKeepsOnlyTheLast)
{
    const DispositivoEmulado& a = registraAparelho(u"900000001"_s);
    const DispositivoEmulado& b = registraAparelho(u"900000002"_s);
    // Each sale is authorized on the device its cancellation names, and the two devices differ.
    const qint32 primeiro = insereCancelamento(u"91"_s, autorizaDireto(u"900000001"_s), 900000001);
    const qint32 segundo = insereCancelamento(u"92"_s, autorizaDireto(u"900000002"_s), 900000002);

    processaCancelamentos();

    // Only cancellation 92 shows among the visible lines; the lines of 91 were cleared during the
    // pass.
    EXPECT_EQ(log.visiveis(), (QStringList{
                                  u"Carregando Aparelhos SAT ..."_s,
                                  u"Cancelando Venda 92 ..."_s,
                                  u"Gravando dados ..."_s,
                                  u"Finalizando monitoramento de Cancelamentos ..."_s,
                              }));
    // One cancel command per device, so neither cancellation reached the other's device.
    EXPECT_EQ(chamadas(a, u"CancelarUltimaVenda"_s), 1);
    EXPECT_EQ(chamadas(b, u"CancelarUltimaVenda"_s), 1);
    EXPECT_EQ(cupom(primeiro).value(u"NUMERO_SERIE_SAT"_s), 900000001);
    EXPECT_EQ(cupom(segundo).value(u"NUMERO_SERIE_SAT"_s), 900000002);
    for (const qint32 id : {primeiro, segundo})
        EXPECT_EQ(cupom(id).value(u"STATUS_CUPOM"_s), u"F"_s);
}

// A device that is not registered, or not in use, finishes the row with its own message, and
// the attempts step that follows may replace it.
struct CasoNaoCadastrado {
    const char* nome;
    bool inativo;
    // Count on the row before the pass; an empty QVariant is a row with no count yet, and it ends
    // where a zero does.
    QVariant tentativas;
    // Each case ends two above its start. Starting at 1, the attempts step reads 2, which also
    // gives the row up.
    int tentativasDepois;
    // Expected MENSAGEM: the not-registered message, unless the attempts step gave the row up and
    // wrote its own message over it.
    QString mensagem;
};

// Lets gtest name a case by its nome in failure output instead of dumping its bytes.
void PrintTo(const CasoNaoCadastrado& aCaso, std::ostream* aSaida)
{
    *aSaida << aCaso.nome;
}

class AparelhoNaoCadastrado : public PasseDeCancelamentos,
                              public ::testing::WithParamInterface<CasoNaoCadastrado>
{
};

TEST_P(AparelhoNaoCadastrado, FinishesTheRowAndStillCountsTheAttempt)
{
    const CasoNaoCadastrado caso = GetParam();
    // The sale is authorized on device 900000001, but the cancellation names 900000009, which is
    // never registered as active.
    registraAparelho(u"900000001"_s);
    const QString venda = autorizaDireto(u"900000001"_s);
    if (caso.inativo)
        registraAparelho(u"900000009"_s, 0, ConfiguracaoEmulador::pronta(), u"I"_s);
    const qint32 id = insereCancelamento(u"101"_s, venda, 900000009, caso.tentativas);

    processaCancelamentos();

    // The device loading line is still written, and the attempts step runs right after the
    // not-registered line.
    EXPECT_EQ(log.registro(), (QList<Linha>{
                                  {u"Carregando Fila de Cupons para Cancelamento ..."_s, false},
                                  {u"Carregando Aparelhos SAT ..."_s, true},
                                  {u"Aparelho SAT 900000009 não cadastrado ..."_s, false},
                                  {u"Acumulando tentativas ..."_s, false},
                                  {u"Finalizando monitoramento de Cancelamentos ..."_s, false},
                              }));
    const QVariantMap linha = cupom(id);
    EXPECT_EQ(linha.value(u"STATUS_PROCESSAMENTO"_s), u"P"_s);
    // The row is finished as an error in every case: by the not-registered message, or by the
    // give-up message.
    EXPECT_EQ(linha.value(u"STATUS_CUPOM"_s), u"E"_s);
    EXPECT_EQ(linha.value(u"TENTATIVAS"_s), caso.tentativasDepois);
    EXPECT_EQ(linha.value(u"MENSAGEM"_s), caso.mensagem);
}

// Missing and Inactive start at nothing or 0 and end at 2, so the attempts step reads 1 and keeps
// the message. MissingWithOneAttempt starts at 1, so that step reads 2, gives up and ends at 3.
INSTANTIATE_TEST_SUITE_P(
    Casos, AparelhoNaoCadastrado,
    ::testing::Values(CasoNaoCadastrado{"Missing", false, QVariant(), 2,
                                        u"APARELHO 900000009 NÃO CADASTRADO PARA CANCELAMENTO"_s},
                      CasoNaoCadastrado{"Inactive", true, 0, 2,
                                        u"APARELHO 900000009 NÃO CADASTRADO PARA CANCELAMENTO"_s},
                      CasoNaoCadastrado{"MissingWithOneAttempt", false, 1, 3,
                                        u"QTDE DE TENTATIVAS ATINGIDAS"_s}),
    [](const ::testing::TestParamInfo<CasoNaoCadastrado>& aInfo) { return aInfo.param.nome; });

TEST_F(PasseDeCancelamentos, ACancellationWhoseDeviceStaysBusyCountsTwoPerPassAndIsNeverGivenUp)
{
    DispositivoEmulado& aparelho = registraAparelho(u"900000001"_s);
    const QString venda = autorizaDireto(u"900000001"_s);
    const qint32 id = insereCancelamento(u"111"_s, venda, 900000001);
    // The device is made busy after the direct sale, so every later pass finds it busy.
    ocupa(aparelho, true);

    // Each busy pass adds two, one for busy and one in the attempts step. That step reads 1, 3 and
    // 5, never 2, so the row is never given up.
    for (const int esperado : {2, 4, 6}) {
        // The log record is reset so that each pass is compared on its own lines.
        log.zera();
        processaCancelamentos();
        EXPECT_EQ(log.registro(), (QList<Linha>{
                                      {u"Carregando Fila de Cupons para Cancelamento ..."_s, false},
                                      {u"Carregando Aparelhos SAT ..."_s, true},
                                      {u"Aparelho Série 900000001 ocupado ..."_s, false},
                                      {u"Acumulando tentativas ..."_s, false},
                                      {u"Finalizando monitoramento de Cancelamentos ..."_s, false},
                                  }));
        EXPECT_EQ(tentativas(id), esperado);
        EXPECT_EQ(cupom(id).value(u"STATUS_PROCESSAMENTO"_s), u"A"_s);
    }
    // No cancel command got through while the device was busy.
    EXPECT_EQ(autorizacoes(u"900000001"_s), 0);

    ocupa(aparelho, false);
    // Once the device is free, a single pass cancels the sale and adds one attempt, from 6 to 7.
    processaCancelamentos();
    EXPECT_EQ(cupom(id).value(u"STATUS_CUPOM"_s), u"F"_s);
    EXPECT_EQ(tentativas(id), 7);
}

// A failure while preparing or asking the device leaves that cancellation waiting with its
// failure line; the count before the probe is raised only once the device was prepared.
struct CasoDeFalhaNoAparelho {
    const char* nome;
    // Chooses how estragaAparelho breaks the device: a missing library file when set, a failing
    // probe otherwise.
    bool semBiblioteca;
    // 0 when the library is missing, since the device was never prepared; 1 when it was prepared
    // and the probe then failed.
    int tentativasDepois;
    // Leading text of the failure lines expected right after the device loading line.
    QStringList linhasDaFalha;
};

void PrintTo(const CasoDeFalhaNoAparelho& aCaso, std::ostream* aSaida)
{
    *aSaida << aCaso.nome;
}

class FalhaAntesDeCancelar : public PasseDeCancelamentos,
                             public ::testing::WithParamInterface<CasoDeFalhaNoAparelho>
{
};

TEST_P(FalhaAntesDeCancelar, LeavesThatCancellationWaitingAndGoesOnWithTheNext)
{
    const CasoDeFalhaNoAparelho caso = GetParam();
    DispositivoEmulado& aparelho = registraAparelho(u"900000001"_s);
    const QString venda = autorizaDireto(u"900000001"_s);
    // The device is broken only after the direct sale, so that sale went through.
    estragaAparelho(aparelho, caso.semBiblioteca);
    const qint32 id = insereCancelamento(u"121"_s, venda, 900000001);
    // A second cancellation of the same sale shows whether the pass keeps going after the failure.
    const qint32 depois = insereCancelamento(u"122"_s, venda, 900000001);

    processaCancelamentos();

    const QStringList linhas = log.linhas();
    const QStringList esperadas =
        QStringList{u"Carregando Aparelhos SAT ..."_s} + caso.linhasDaFalha;
    // The first line, the queue loading line, is skipped; what follows must begin with the device
    // loading line and the failure lines.
    EXPECT_TRUE(comecamCom(linhas.mid(1, esperadas.size()), esperadas));
    const QVariantMap linha = cupom(id);
    EXPECT_EQ(linha.value(u"STATUS_PROCESSAMENTO"_s), u"A"_s);
    EXPECT_EQ(linha.value(u"TENTATIVAS"_s).toInt(), caso.tentativasDepois);
    // A device that lost one command answers the next one: the later cancellation goes through.
    EXPECT_EQ(cupom(depois).value(u"STATUS_PROCESSAMENTO"_s), caso.semBiblioteca ? u"A"_s : u"P"_s);
    // Whatever failed, the pass still reaches its finishing line.
    EXPECT_EQ(log.visiveis().last(), u"Finalizando monitoramento de Cancelamentos ..."_s);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, FalhaAntesDeCancelar,
    ::testing::Values(
        CasoDeFalhaNoAparelho{"LibraryMissing",
                              true,
                              0,
                              {u"[ERRO MONITOR CANCELAMENTOS] Arquivo não encontrado: "_s}},
        CasoDeFalhaNoAparelho{"ProbeFails",
                              false,
                              1,
                              {u"[ERRO MONITOR CANCELAMENTOS] [VERIFICAÇÃO APARELHO SAT]: "_s,
                               u"ERRO: SAT nao respondeu a sessao ["_s}}),
    [](const ::testing::TestParamInfo<CasoDeFalhaNoAparelho>& aInfo) { return aInfo.param.nome; });

TEST_F(PasseDeCancelamentos, ABusyPassAfterAFailedProbeReadsTwoAndGivesTheCancellationUp)
{
    DispositivoEmulado& aparelho = registraAparelho(u"900000001"_s);
    const QString venda = autorizaDireto(u"900000001"_s);
    const qint32 id = insereCancelamento(u"131"_s, venda, 900000001);
    // A failed probe leaves the count at 1, as in the ProbeFails case above.
    estragaAparelho(aparelho, false);
    processaCancelamentos();
    ASSERT_EQ(tentativas(id), 1);

    // The busy check raises the count to 2, then the attempts step reads 2 and gives the row up at
    // 3.
    ocupa(aparelho, true);
    processaCancelamentos();

    const QVariantMap linha = cupom(id);
    EXPECT_EQ(linha.value(u"TENTATIVAS"_s), 3);
    EXPECT_EQ(linha.value(u"STATUS_PROCESSAMENTO"_s), u"P"_s);
    EXPECT_EQ(linha.value(u"STATUS_CUPOM"_s), u"E"_s);
    EXPECT_EQ(linha.value(u"MENSAGEM"_s), u"QTDE DE TENTATIVAS ATINGIDAS"_s);
}

TEST_F(PasseDeCancelamentos, ARefusedCancellationIsFinishedWithTheDevicesMessageAndThePassGoesOn)
{
    const DispositivoEmulado& aparelho = registraAparelho(u"900000001"_s);
    // Two sales on one device; only the later one is the device's last sale.
    const QString antiga = autorizaDireto(u"900000001"_s);
    const QString ultima = autorizaDireto(u"900000001"_s);
    const qint32 recusado = insereCancelamento(u"141"_s, antiga, 900000001);
    const qint32 aceito = insereCancelamento(u"142"_s, ultima, 900000001);

    processaCancelamentos();

    const QVariantMap linha = cupom(recusado);
    EXPECT_EQ(linha.value(u"STATUS_PROCESSAMENTO"_s), u"P"_s);
    EXPECT_EQ(linha.value(u"STATUS_CUPOM"_s), u"E"_s);
    EXPECT_EQ(linha.value(u"TENTATIVAS"_s), 1);
    const QString mensagem = linha.value(u"MENSAGEM"_s).toString();
    // The message holds the send-step header, then the device's return code, which begins with
    // 700.
    EXPECT_TRUE(mensagem.startsWith(u"[ENVIO DE CANCELAMENTO DO CUPOM SAT]: \r\n[700"_s))
        << mensagem.toStdString();
    EXPECT_EQ(cupom(aceito).value(u"STATUS_CUPOM"_s), u"F"_s);
    EXPECT_EQ(cupom(aceito).value(u"TENTATIVAS"_s), 1);
    // Both cancel commands raised the device's count, the refused one as well as the accepted one.
    EXPECT_EQ(autorizacoes(u"900000001"_s), 2);
    EXPECT_EQ(chamadas(aparelho, u"CancelarUltimaVenda"_s), 2);
}

} // namespace
