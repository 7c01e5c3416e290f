/*
 * Runs the sales pass against emulated SAT devices and checks which queue rows it takes, which
 * device each sale goes to, the log lines and the columns written back. For each sale the pass
 * configures and probes devices until one is free, authorizes the sale there and stores the
 * result. A device found busy or broken is not asked again in that pass, and the next sale starts
 * on the device that took the previous one. A sale that finds no free device goes to the attempts
 * step, which raises the count and gives the row up only when it reads exactly 2. Every pass also
 * drops driver logs 90 days old, with or without work.
 */
#include "AmbientePasses.h"
#include "support/RelogioParado.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <ostream>

using namespace Qt::StringLiterals;

namespace
{

using Linha = LogGravado::Linha;

// Ready configuration with the busy flag set, for devices that must answer busy from their first
// probe.
ConfiguracaoEmulador ocupado()
{
    ConfiguracaoEmulador c = ConfiguracaoEmulador::pronta();
    c.ocupado = true;
    return c;
}

class PasseDeVendas : public ComAparelhos
{
};

TEST_F(PasseDeVendas, WithoutActiveDevicesEverySaleAccumulatesAndTheThirdPassGivesItUp)
{
    // The device exists but has status I, so it is not among the active devices.
    const DispositivoEmulado& inativo =
        registraAparelho(u"900000001"_s, 0, ConfiguracaoEmulador::pronta(), u"I"_s);
    const qint32 primeira = insereVenda(u"11"_s);
    const qint32 segunda = insereVenda(u"12"_s);

    // With no active device, each sale goes straight to the attempts step.
    processaVendas();
    EXPECT_EQ(log.registro(), (QList<Linha>{
                                  {u"Carregando Aparelhos SAT ..."_s, true},
                                  {u"Não existem aparelhos cadastrados e ativos ..."_s, true},
                                  {u"Carregando Fila de Cupons de Venda ..."_s, false},
                                  {u"Acumulando tentativas ..."_s, false},
                                  {u"Acumulando tentativas ..."_s, false},
                                  {u"Finalizando monitoramento de Vendas ..."_s, false},
                              }));
    for (const qint32 id : {primeira, segunda}) {
        EXPECT_EQ(tentativas(id), 1);
        EXPECT_EQ(cupom(id).value(u"STATUS_PROCESSAMENTO"_s), u"A"_s);
    }

    // Counts go from 1 to 2, then the third pass reads 2 and gives both rows up at 3.
    processaVendas();
    processaVendas();
    for (const qint32 id : {primeira, segunda}) {
        const QVariantMap linha = cupom(id);
        EXPECT_EQ(linha.value(u"TENTATIVAS"_s), 3);
        EXPECT_EQ(linha.value(u"STATUS_PROCESSAMENTO"_s), u"P"_s);
        EXPECT_EQ(linha.value(u"STATUS_CUPOM"_s), u"E"_s);
        EXPECT_EQ(linha.value(u"MENSAGEM"_s), u"QTDE DE TENTATIVAS ATINGIDAS"_s);
    }
    EXPECT_EQ(inativo.linhasDoLog(), QStringList()) << "an inactive device was called";

    log.zera();
    // A fourth pass finds the queue empty, and the visible lines start at the no-active-devices
    // line, with the loading line before it gone.
    processaVendas();
    EXPECT_EQ(log.visiveis(), (QStringList{u"Não existem aparelhos cadastrados e ativos ..."_s,
                                           u"Carregando Fila de Cupons de Venda ..."_s,
                                           u"Não existem Cupons de Venda ..."_s}))
        << "rows given up must have left the queue";
}

TEST_F(PasseDeVendas, AnEmptyQueueEndsThePassWithoutTouchingAnyDevice)
{
    const DispositivoEmulado& aparelho = registraAparelho(u"900000001"_s);
    // Four rows the pass must not take: a null document, an empty one, one already at status P and
    // one of type C.
    CupomDeTeste semDocumento;
    // A null string and an empty string are separate cases, and both must be skipped.
    semDocumento.xml = QString();
    const qint32 idSemDocumento = banco.insereCupom(semDocumento);
    CupomDeTeste documentoVazio;
    documentoVazio.xml = u""_s;
    const qint32 idVazio = banco.insereCupom(documentoVazio);
    CupomDeTeste jaProcessada;
    jaProcessada.status = u"P"_s;
    const qint32 idProcessada = banco.insereCupom(jaProcessada);
    CupomDeTeste cancelamento;
    cancelamento.tipo = u"C"_s;
    const qint32 idCancelamento = banco.insereCupom(cancelamento);
    // The rows are read before the pass, so any column the pass writes shows up in the comparison
    // below.
    const QList<QVariantMap> antes = {cupom(idSemDocumento), cupom(idVazio), cupom(idProcessada),
                                      cupom(idCancelamento)};

    processaVendas();

    // Even with rows in the table, nothing qualifies, so the pass ends at the no-sales line
    // without a finishing line.
    EXPECT_EQ(log.registro(), (QList<Linha>{
                                  {u"Carregando Aparelhos SAT ..."_s, true},
                                  {u"Carregando Fila de Cupons de Venda ..."_s, false},
                                  {u"Não existem Cupons de Venda ..."_s, false},
                              }));
    EXPECT_EQ(aparelho.linhasDoLog(), QStringList());
    const QList<QVariantMap> depois = {cupom(idSemDocumento), cupom(idVazio), cupom(idProcessada),
                                       cupom(idCancelamento)};
    EXPECT_EQ(depois, antes);
}

// A program that sets up no device for days still drops the driver's logs once they are 90 days
// old: every pass cleans up, with or without work.
TEST_F(PasseDeVendas, APassWithNothingToDoStillDropsTheDriverLogsOfNinetyDaysAgo)
{
    // Each log's age is measured against this fixed instant; the file names carry day, month and
    // year.
    const RelogioParado relogio(QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
    QDir().mkpath(base.arquivo(u"Log"_s));
    // At that instant, counting a leap-year February, the first file is exactly 90 days old and
    // the second is 89 days old.
    for (const QString& nome : {u"log_02122023.txt"_s, u"log_03122023.txt"_s})
        escreveArquivo(base.arquivo(u"Log/"_s + nome), "antigo\r\n");

    processaVendas();

    // The limit includes the 90th day: the 90-day-old file goes and the 89-day-old one stays.
    EXPECT_FALSE(QFile::exists(base.arquivo(u"Log/log_02122023.txt"_s)));
    EXPECT_TRUE(QFile::exists(base.arquivo(u"Log/log_03122023.txt"_s)));
}

TEST_F(PasseDeVendas, ABusyDeviceIsSkippedAndTheNextSaleStartsOnTheDeviceThatTookThePrevious)
{
    // Busy device with the lower count. The free one starts at 5 and ends at 7 after two sales.
    const DispositivoEmulado& menosUsado = registraAparelho(u"900000001"_s, 0, ocupado());
    const DispositivoEmulado& livre = registraAparelho(u"900000002"_s, 5);
    const qint32 primeira = insereVenda(u"21"_s);
    const qint32 segunda = insereVenda(u"22"_s);

    processaVendas();

    // The second sale is configured only once, on the free device, so the busy one is not asked
    // again.
    EXPECT_EQ(log.visiveis(), (QStringList{
                                  u"Carregando Aparelhos SAT ..."_s,
                                  u"Carregando Fila de Cupons de Venda ..."_s,
                                  u"Configurando Aparelho SAT ..."_s,
                                  u"Aparelho Série 900000001 ocupado ..."_s,
                                  u"Configurando Aparelho SAT ..."_s,
                                  u"Autorizando Venda 21 ..."_s,
                                  u"Gravando dados ..."_s,
                                  u"Configurando Aparelho SAT ..."_s,
                                  u"Autorizando Venda 22 ..."_s,
                                  u"Gravando dados ..."_s,
                                  u"Finalizando monitoramento de Vendas ..."_s,
                              }));
    EXPECT_EQ(chamadas(menosUsado, u"ConsultarSAT"_s), 1)
        << "a device found busy was tried again in the same pass";
    EXPECT_EQ(chamadas(livre, u"ConsultarSAT"_s), 2);
    EXPECT_EQ(chamadas(livre, u"EnviarDadosVenda"_s), 2);
    EXPECT_EQ(autorizacoes(u"900000001"_s), 0);
    EXPECT_EQ(autorizacoes(u"900000002"_s), 7);

    QStringList chaves;
    for (const qint32 id : {primeira, segunda}) {
        const QVariantMap linha = cupom(id);
        EXPECT_EQ(linha.value(u"STATUS_PROCESSAMENTO"_s), u"P"_s);
        EXPECT_EQ(linha.value(u"STATUS_CUPOM"_s), u"F"_s);
        EXPECT_EQ(linha.value(u"TENTATIVAS"_s), 1);
        EXPECT_EQ(linha.value(u"NUMERO_SERIE_SAT"_s), 900000002);
        // Each sale took one attempt, and 6000 is the return code stored for an authorized sale.
        EXPECT_EQ(linha.value(u"CODIGO_RETORNO"_s), 6000);
        EXPECT_GT(linha.value(u"NUMERO_SESSAO"_s).toInt(), 0);
        EXPECT_FALSE(linha.value(u"MENSAGEM"_s).toString().isEmpty());
        const QString chave = linha.value(u"CHAVE"_s).toString();
        // The key must be exactly 44 digits, and the stored document's Id must carry it, so both
        // come from the same answer.
        EXPECT_TRUE(QRegularExpression(u"^\\d{44}$"_s).match(chave).hasMatch())
            << chave.toStdString();
        const QString xml = linha.value(u"XML_AUTORIZADO"_s).toString();
        EXPECT_TRUE(xml.contains(u"Id=\"CFe"_s + chave + u'"'))
            << "the stored document is not the one of the stored key";
        // The document's nCFe is the stored coupon number padded with zeros to six digits, so the
        // two columns agree.
        EXPECT_TRUE(xml.contains(u"<nCFe>%1</nCFe>"_s.arg(linha.value(u"NUMERO_CUPOM"_s).toInt(), 6,
                                                          10, QLatin1Char('0'))));
        chaves << chave;
    }
    // Two sales must never share a key.
    EXPECT_NE(chaves.at(0), chaves.at(1));
}

TEST_F(PasseDeVendas, WhenEveryDeviceIsBusyTheLaterSalesTouchNoDevice)
{
    const DispositivoEmulado& a = registraAparelho(u"900000001"_s, 0, ocupado());
    const DispositivoEmulado& b = registraAparelho(u"900000002"_s, 1, ocupado());
    const QList<qint32> vendas = {insereVenda(u"31"_s), insereVenda(u"32"_s), insereVenda(u"33"_s)};

    processaVendas();

    // The first sale probes both devices. Once none is free, the other two sales go straight to
    // the attempts step without probing.
    EXPECT_EQ(log.visiveis(), (QStringList{
                                  u"Carregando Aparelhos SAT ..."_s,
                                  u"Carregando Fila de Cupons de Venda ..."_s,
                                  u"Configurando Aparelho SAT ..."_s,
                                  u"Aparelho Série 900000001 ocupado ..."_s,
                                  u"Configurando Aparelho SAT ..."_s,
                                  u"Aparelho Série 900000002 ocupado ..."_s,
                                  u"Acumulando tentativas ..."_s,
                                  u"Acumulando tentativas ..."_s,
                                  u"Acumulando tentativas ..."_s,
                                  u"Finalizando monitoramento de Vendas ..."_s,
                              }));
    // Each device was asked once in the whole pass, not once per sale.
    EXPECT_EQ(chamadas(a, u"ConsultarSAT"_s), 1);
    EXPECT_EQ(chamadas(b, u"ConsultarSAT"_s), 1);
    for (const qint32 id : vendas) {
        EXPECT_EQ(tentativas(id), 1);
        EXPECT_EQ(cupom(id).value(u"STATUS_PROCESSAMENTO"_s), u"A"_s);
    }
}

TEST_F(PasseDeVendas, AnAnswerThatIsNotAnAnswerCountsAsABusyDevice)
{
    // respostaLixo makes the device reply with something that is not a valid answer; the pass
    // treats it as busy and counts an attempt.
    ConfiguracaoEmulador lixo = ConfiguracaoEmulador::pronta();
    lixo.respostaLixo = true;
    registraAparelho(u"900000001"_s, 0, lixo);
    const qint32 venda = insereVenda(u"41"_s);

    processaVendas();

    EXPECT_TRUE(log.visiveis().contains(u"Aparelho Série 900000001 ocupado ..."_s));
    EXPECT_TRUE(log.visiveis().contains(u"Acumulando tentativas ..."_s));
    EXPECT_EQ(cupom(venda).value(u"STATUS_PROCESSAMENTO"_s), u"A"_s);
    EXPECT_EQ(tentativas(venda), 1);
}

// The attempts rule: the count read equal to 2 gives the sale up; any other count keeps it.
struct CasoDeTentativas {
    // Count on the row before the pass; an empty QVariant is a row with no count.
    QVariant entrada;
    // Always one more than the start, with a null start counted as zero.
    int saida;
    // True only for a start of 2, the one count the attempts step gives up on.
    bool desiste;
};

// Prints the starting count; an empty QVariant prints as an empty string.
void PrintTo(const CasoDeTentativas& aCaso, std::ostream* aSaida)
{
    *aSaida << "count " << aCaso.entrada.toString().toStdString();
}

class RegraDeTentativas : public ComAparelhos,
                          public ::testing::WithParamInterface<CasoDeTentativas>
{
};

TEST_P(RegraDeTentativas, ASaleWithoutAFreeDeviceWaitsUnlessItsCountWasExactlyTwo)
{
    const CasoDeTentativas caso = GetParam();
    // The only device is busy, so the sale always reaches the attempts step.
    registraAparelho(u"900000001"_s, 0, ocupado());
    const qint32 venda = insereVenda(u"51"_s, caso.entrada);

    processaVendas();

    const QVariantMap linha = cupom(venda);
    EXPECT_EQ(linha.value(u"TENTATIVAS"_s), caso.saida);
    EXPECT_EQ(linha.value(u"STATUS_PROCESSAMENTO"_s), caso.desiste ? u"P"_s : u"A"_s);
    // A row that is kept has STATUS_CUPOM and MENSAGEM still null; only giving up fills them.
    EXPECT_EQ(linha.value(u"STATUS_CUPOM"_s), caso.desiste ? QVariant(u"E"_s) : QVariant());
    EXPECT_EQ(linha.value(u"MENSAGEM"_s),
              caso.desiste ? QVariant(u"QTDE DE TENTATIVAS ATINGIDAS"_s) : QVariant());
}

// Counts above 2 do not give the row up: 3 becomes 4 and 9 becomes 10, so the rule is an equality,
// not a limit.
INSTANTIATE_TEST_SUITE_P(
    Contagens, RegraDeTentativas,
    ::testing::Values(CasoDeTentativas{QVariant(), 1, false}, CasoDeTentativas{0, 1, false},
                      CasoDeTentativas{1, 2, false}, CasoDeTentativas{2, 3, true},
                      CasoDeTentativas{3, 4, false}, CasoDeTentativas{9, 10, false}));

// What goes wrong on the chosen device finishes that sale with the failure's message; the pass
// goes on, and the next sale starts on the same device.
struct CasoDeRecusa {
    const char* nome;
    // Refusal settings for the first device; the unreadable case leaves them at zero and fails on
    // its document instead.
    int recusarVenda;
    int codigoRejeicao;
    QString xml;
    // Leading text of the stored message: the send-step header, then in the refused case the
    // device's code in brackets.
    QString inicioDaMensagem;
};

void PrintTo(const CasoDeRecusa& aCaso, std::ostream* aSaida)
{
    *aSaida << aCaso.nome;
}

class FalhaNoAparelhoEscolhido : public ComAparelhos,
                                 public ::testing::WithParamInterface<CasoDeRecusa>
{
};

TEST_P(FalhaNoAparelhoEscolhido, FinishesTheSaleAsAnErrorAndGoesOn)
{
    const CasoDeRecusa caso = GetParam();
    ConfiguracaoEmulador configuracao = ConfiguracaoEmulador::pronta();
    configuracao.recusarVenda = caso.recusarVenda;
    configuracao.codigoRejeicao = caso.codigoRejeicao;
    // The failing device starts at 0 and takes the sales. The other starts at 3, and its count
    // must not move.
    const DispositivoEmulado& aparelho = registraAparelho(u"900000001"_s, 0, configuracao);
    registraAparelho(u"900000002"_s, 3);
    // Both sales carry the same document, so both fail on the chosen device.
    const qint32 falha = insereVenda(u"61"_s, QVariant(), caso.xml);
    const qint32 seguinte = insereVenda(u"62"_s, QVariant(), caso.xml);

    processaVendas();

    // Each sale is finished as an error after one attempt, with no key stored.
    for (const qint32 id : {falha, seguinte}) {
        const QVariantMap linha = cupom(id);
        EXPECT_EQ(linha.value(u"STATUS_PROCESSAMENTO"_s), u"P"_s);
        EXPECT_EQ(linha.value(u"STATUS_CUPOM"_s), u"E"_s);
        EXPECT_EQ(linha.value(u"TENTATIVAS"_s), 1);
        const QString mensagem = linha.value(u"MENSAGEM"_s).toString();
        EXPECT_TRUE(mensagem.startsWith(caso.inicioDaMensagem)) << mensagem.toStdString();
        EXPECT_TRUE(linha.value(u"CHAVE"_s).isNull());
    }
    // The chosen device's count goes from 0 to 2, one per sale, and it is probed once per sale: a
    // failure there does not send the next sale elsewhere.
    EXPECT_EQ(autorizacoes(u"900000001"_s), 2) << "the count of a device that was chosen rises";
    EXPECT_EQ(autorizacoes(u"900000002"_s), 3) << "a failed sale was tried on another device";
    EXPECT_EQ(chamadas(aparelho, u"ConsultarSAT"_s), 2);
    // No data was written for either sale.
    EXPECT_EQ(log.visiveis().filter(u"Gravando dados ..."_s).size(), 0);
    EXPECT_EQ(log.visiveis().last(), u"Finalizando monitoramento de Vendas ..."_s);
}

// Refused has the device answer 6010 with rejection code 1999; Unreadable queues text that is not
// a document.
INSTANTIATE_TEST_SUITE_P(
    Casos, FalhaNoAparelhoEscolhido,
    ::testing::Values(CasoDeRecusa{"Refused", 6010, 1999, vendaDeAmostra(),
                                   u"[ENVIO DA AUTORIZAÇÃO DO CUPOM SAT]: \r\n[6010] "_s},
                      CasoDeRecusa{"Unreadable", 0, 0, u"isto não é um documento"_s,
                                   u"[ENVIO DA AUTORIZAÇÃO DO CUPOM SAT]: \r\n"_s}),
    [](const ::testing::TestParamInfo<CasoDeRecusa>& aInfo) { return aInfo.param.nome; });

// A device that cannot be prepared or asked is passed over with its failure line, like a busy
// one, and the next device takes the sales.
struct CasoDeFalhaNaProcura {
    const char* nome;
    // True breaks the device by removing its library, false by making its probe fail.
    bool semBiblioteca;
    // Lines expected after the first configuring line; only the missing library adds the line
    // putting the device in quarantine for 30 s.
    QStringList linhasDaFalha;
};

void PrintTo(const CasoDeFalhaNaProcura& aCaso, std::ostream* aSaida)
{
    *aSaida << aCaso.nome;
}

class FalhaNaProcura : public ComAparelhos,
                       public ::testing::WithParamInterface<CasoDeFalhaNaProcura>
{
};

TEST_P(FalhaNaProcura, PassesTheDeviceOverWithItsFailureLine)
{
    const CasoDeFalhaNaProcura caso = GetParam();
    DispositivoEmulado& falho = registraAparelho(u"900000001"_s);
    autorizaDireto(u"900000001"_s);
    estragaAparelho(falho, caso.semBiblioteca);
    // The second device starts at 4 and takes both sales after the first device is passed over.
    const DispositivoEmulado& seguinte = registraAparelho(u"900000002"_s, 4);
    // Sale 71 starts at 1 and ends at 2 as a success: an authorization adds one attempt and never
    // goes through the give-up on 2.
    const qint32 venda = insereVenda(u"71"_s, 1);
    const qint32 outra = insereVenda(u"72"_s);

    processaVendas();

    const QStringList linhas = log.visiveis();
    const QStringList inicio =
        QStringList{u"Carregando Aparelhos SAT ..."_s, u"Carregando Fila de Cupons de Venda ..."_s,
                    u"Configurando Aparelho SAT ..."_s} +
        caso.linhasDaFalha +
        QStringList{u"Configurando Aparelho SAT ..."_s, u"Autorizando Venda 71 ..."_s};
    // The log must open with the loading lines, the broken device's configuring and failure lines,
    // then the second device configuring for sale 71.
    EXPECT_TRUE(comecamCom(linhas.mid(0, inicio.size()), inicio));
    EXPECT_EQ(cupom(venda).value(u"STATUS_CUPOM"_s), u"F"_s);
    EXPECT_EQ(cupom(venda).value(u"TENTATIVAS"_s), 2);
    EXPECT_EQ(cupom(outra).value(u"STATUS_CUPOM"_s), u"F"_s);
    EXPECT_EQ(chamadas(seguinte, u"EnviarDadosVenda"_s), 2);
    // Three configuring lines: one for the broken device, then one per sale on the second device.
    EXPECT_EQ(linhas.filter(u"Configurando Aparelho SAT ..."_s).size(), 3)
        << "the second sale starts on the device that took the first";
}

INSTANTIATE_TEST_SUITE_P(
    Casos, FalhaNaProcura,
    ::testing::Values(CasoDeFalhaNaProcura{"LibraryMissing",
                                           true,
                                           {u"[ERRO MONITOR VENDAS] Arquivo não encontrado: "_s,
                                            u"Aparelho Série 900000001 fica em quarentena por "
                                            "30 s; os outros aparelhos atendem a fila ..."_s}},
                      CasoDeFalhaNaProcura{"ProbeFails",
                                           false,
                                           {u"[ERRO MONITOR VENDAS] [VERIFICAÇÃO APARELHO SAT]: "_s,
                                            u"ERRO: SAT nao respondeu a sessao ["_s}}),
    [](const ::testing::TestParamInfo<CasoDeFalhaNaProcura>& aInfo) { return aInfo.param.nome; });

} // namespace
