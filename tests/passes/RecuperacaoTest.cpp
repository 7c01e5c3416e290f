// A coupon that reached a device is never sent to a device a second time while its first outcome
// is unknown, and every authorisation that reached a device ends in its row.
#include "AmbientePasses.h"
#include "common/PastaBase.h"
#include "data/Conexao.h"
#include "data/Consulta.h"
#include "platform/GuardaDeFalhaFatal.h"
#include "support/OutroMonitor.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace
{

// Fixture over ComAparelhos with helpers for reading a coupon row, checking that it ended
// authorised, a second monitor's attachment and ageing a claim.
class Recuperacao : public ComAparelhos
{
protected:
    // Reads one column of the coupon row, STATUS_CUPOM unless another is named.
    QVariant status(qint32 aId, const QString& aColuna = u"STATUS_CUPOM"_s)
    {
        return cupom(aId).value(aColuna);
    }

    // The sale ended "P" / "F" with the key of the document it holds.
    void esperaAutorizada(qint32 aId)
    {
        const QVariantMap linha = cupom(aId);
        EXPECT_EQ(linha.value(u"STATUS_PROCESSAMENTO"_s), u"P"_s);
        EXPECT_EQ(linha.value(u"STATUS_CUPOM"_s), u"F"_s)
            << linha.value(u"MENSAGEM"_s).toString().toStdString();
        const QString chave = linha.value(u"CHAVE"_s).toString();
        // A document key has 44 characters; the authorised XML has to contain "CFe" followed by
        // it.
        EXPECT_EQ(chave.size(), 44);
        EXPECT_TRUE(linha.value(u"XML_AUTORIZADO"_s).toString().contains(u"CFe"_s + chave));
        // 6000 is the return code the tests expect of an authorised sale.
        EXPECT_EQ(linha.value(u"CODIGO_RETORNO"_s), 6000);
    }

    // The attachment of another monitor, connected until the test ends.
    qint64 outroMonitorLigado()
    {
        // Opens a second connection to the same database with the test user; it is a member, so
        // the attachment stays open until the fixture is destroyed.
        m_outroMonitor.setDatabase(banco.caminho());
        m_outroMonitor.setUserName(BancoDeTeste::usuario());
        m_outroMonitor.setPassword(BancoDeTeste::senha());
        TConsulta anexo(m_outroMonitor);
        anexo.setSQL(u"SELECT CURRENT_CONNECTION AS ANEXO FROM RDB$DATABASE"_s);
        anexo.Open();
        // CURRENT_CONNECTION gives this attachment's id, which the tests pass to
        // registraEmAndamento as the claim's owner.
        return anexo.FieldByName(u"ANEXO"_s).Value().AsVariant().toLongLong();
    }

    void envelhece(qint32 aId, int aMinutos)
    {
        // Moves the claim's INICIO back aMinutos minutes from now: 10 makes a claim that started
        // ten minutes ago; the CAST gives the parameter a type inside DATEADD.
        banco.executa(u"UPDATE TB_CUPOM_EM_ANDAMENTO SET INICIO = DATEADD(-CAST(:M AS INTEGER) "
                      "MINUTE TO CURRENT_TIMESTAMP) WHERE ID_CUPOM = :ID"_s,
                      {{u"M"_s, aMinutos}, {u"ID"_s, aId}});
    }

private:
    TConexao m_outroMonitor;
};

TEST_F(Recuperacao, ASaleTheDeviceAuthorisedBeforeItsMonitorDiedIsFinishedFromTheDevice)
{
    const DispositivoEmulado& aparelho = registraAparelho(u"900000001"_s);
    const qint32 venda = insereVenda(u"301"_s);
    // The device authorises and nothing is written to the row; the claim below then points at that
    // session, as a monitor that died between the two would leave it.
    const qint32 sessao = autorizaSemGravar(u"900000001"_s);
    // The key is taken straight after the authorisation, to compare with what the pass stores.
    const QString chave = modSat->ChaveCupom();
    registraEmAndamento(venda, u"900000001"_s, sessao);
    // Clears the device log so that the call counts below cover only the pass.
    aparelho.apagaLog();

    processaVendas();

    esperaAutorizada(venda);
    EXPECT_EQ(cupom(venda).value(u"CHAVE"_s), chave);
    EXPECT_EQ(cupom(venda).value(u"NUMERO_SESSAO"_s), sessao);
    EXPECT_EQ(tentativas(venda), 1);
    // The only coupon is the one issued before the pass; the pass recovered it and sent nothing.
    EXPECT_EQ(cuponsEmitidos(aparelho), 1);
    EXPECT_EQ(chamadas(aparelho, u"EnviarDadosVenda"_s), 0);
    EXPECT_TRUE(emAndamento().isEmpty());
    EXPECT_TRUE(log.linhas().contains(
        u"Venda 301 autorizada pelo Aparelho Série 900000001: resultado recuperado da sessão %1 ..."_s
            .arg(sessao)));
}

// A session number comes back to a device in time: what the device kept under it may be another
// coupon, which must not end this row.
TEST_F(Recuperacao, AnAnswerKeptUnderTheSessionForAnotherCouponLeavesTheClaimInPlace)
{
    const DispositivoEmulado& aparelho = registraAparelho(u"900000001"_s);
    QString outroCaixa = vendaDeAmostra();
    // Changes the sample's register from 002 to 003, so the sale differs from the coupon the
    // device kept under the session, and the log names register 2 instead of 3.
    outroCaixa.replace(u"<numeroCaixa>002</numeroCaixa>"_s, u"<numeroCaixa>003</numeroCaixa>"_s);
    const qint32 venda = insereVenda(u"304"_s, {}, outroCaixa);
    const qint32 sessao = autorizaSemGravar(u"900000001"_s);
    registraEmAndamento(venda, u"900000001"_s, sessao);
    aparelho.apagaLog();

    processaVendas();

    // The claim stays: the row is still A with no key, the claim remains in progress and nothing
    // is sent.
    EXPECT_EQ(status(venda, u"STATUS_PROCESSAMENTO"_s), u"A"_s);
    EXPECT_TRUE(cupom(venda).value(u"CHAVE"_s).isNull());
    EXPECT_EQ(emAndamento().size(), 1);
    EXPECT_EQ(chamadas(aparelho, u"EnviarDadosVenda"_s), 0);
    EXPECT_TRUE(log.linhas().contains(
        u"[ERRO MONITOR VENDAS] Venda 304 aguarda a resposta do Aparelho Série 900000001 e não "
        "será enviada de novo antes dela: o aparelho autorizou na sessão %1 outro cupom (caixa 2 "
        "em vez de 3)"_s.arg(sessao)))
        << log.linhas().join(u'\n').toStdString();
}

TEST_F(Recuperacao, ASaleThatNeverReachedItsDeviceIsSentOnceInTheSamePass)
{
    const DispositivoEmulado& aparelho = registraAparelho(u"900000001"_s);
    const qint32 venda = insereVenda(u"302"_s);
    // Session 123456 was never used on the device, so the pass finds that the sale never reached
    // it.
    registraEmAndamento(venda, u"900000001"_s, 123456);

    processaVendas();

    esperaAutorizada(venda);
    EXPECT_EQ(tentativas(venda), 1);
    EXPECT_EQ(cuponsEmitidos(aparelho), 1);
    // Sent exactly once in the same pass, after the claim was set aside.
    EXPECT_EQ(chamadas(aparelho, u"EnviarDadosVenda"_s), 1);
    EXPECT_TRUE(log.linhas().contains(
        u"Venda 302 não chegou ao Aparelho Série 900000001; volta para a fila ..."_s));
}

// Another monitor's claim is left alone while that monitor's lease holds the device, whether its
// connection is up or gone (a server restart or a network cut while its call may still run).
// Once the lease has run out, this monitor takes the device over and recovers the claim.
TEST_F(Recuperacao, AnotherMonitorsClaimIsLeftAloneUntilItsLeaseOnTheDeviceRunsOut)
{
    const DispositivoEmulado& aparelho = registraAparelho(u"900000001"_s);
    // Run twice: once with the other monitor's attachment still open, once with owner -1; sale
    // numbers and sessions differ so that the rounds do not mix.
    for (const bool ligado : {true, false}) {
        SCOPED_TRACE(ligado ? "connected" : "connection gone");
        log.zera();
        const qint32 venda = insereVenda(ligado ? u"303"_s : u"304"_s);
        registraEmAndamento(venda, u"900000001"_s, ligado ? 654321 : 654322,
                            ligado ? outroMonitorLigado() : -1);
        // The other monitor, "outro", leads the device, so its claim is left alone.
        OutroMonitor::conduz(banco, u"outro"_s, u"900000001"_s);
        const QStringList chamadasAntes = aparelho.linhasDoLog();

        processaVendas();

        EXPECT_EQ(status(venda, u"STATUS_PROCESSAMENTO"_s), u"A"_s);
        EXPECT_TRUE(status(venda, u"TENTATIVAS"_s).isNull());
        EXPECT_EQ(emAndamento().size(), 1);
        // The device log is unchanged: no call was made for the claimed sale.
        EXPECT_EQ(aparelho.linhasDoLog(), chamadasAntes) << "no device was called for it";
        // The claimed sale is out of the queue, so the pass finds no sales.
        EXPECT_TRUE(log.linhas().contains(u"Não existem Cupons de Venda ..."_s));

        // Called again with -1, after which this monitor takes the device over, as the log line
        // below shows.
        OutroMonitor::conduz(banco, u"outro"_s, u"900000001"_s, -1);
        log.zera();
        processaVendas();

        // The takeover line names the previous monitor by its descricao.
        EXPECT_TRUE(log.linhas().contains(
            u"Aparelho Série 900000001 assumido por este monitor: o monitor anterior "
            "(%1) deixou a posse vencer ..."_s.arg(OutroMonitor::identidade(u"outro"_s).descricao)))
            << log.linhas().join(u'\n').toStdString();
        EXPECT_TRUE(log.linhas().contains(
            u"Venda %1 não chegou ao Aparelho Série 900000001; volta para a fila ..."_s.arg(
                ligado ? u"303"_s : u"304"_s)));
        esperaAutorizada(venda);
        EXPECT_TRUE(emAndamento().isEmpty());
    }
}

// A claim open far longer than any device call is named at every pass with its owner, connected
// or gone: a hung monitor, or a device that left its owner's list, would otherwise hold the row
// out of every queue in silence.
TEST_F(Recuperacao, ClaimsOpenFarLongerThanAnyCallAreNamedWithTheirOwnerAtEveryPass)
{
    for (const QString& serie : {u"900000001"_s, u"900000002"_s, u"900000003"_s})
        registraAparelho(serie);
    const qint64 ligado = outroMonitorLigado();
    OutroMonitor::conduz(banco, u"outro"_s, u"900000001"_s);
    OutroMonitor::conduz(banco, u"outro"_s, u"900000002"_s);
    const qint32 travada = insereVenda(u"340"_s);
    // An old claim, ten minutes, with a connected owner on a device the other monitor leads.
    registraEmAndamento(travada, u"900000001"_s, 1111, ligado);
    envelhece(travada, 10);
    const qint32 recente = insereVenda(u"341"_s);
    // A recent claim, not aged, which must not be named.
    registraEmAndamento(recente, u"900000002"_s, 2222, ligado);
    const qint32 abandonada = insereVenda(u"342"_s);
    // An old claim with owner -1 on the device nobody leads.
    registraEmAndamento(abandonada, u"900000003"_s, 3333);
    envelhece(abandonada, 7);

    for (int passe = 0; passe < 2; ++passe) {
        SCOPED_TRACE(passe);
        log.zera();
        processaVendas();
        const QStringList antigas = log.linhas().filter(u" segue sem desfecho"_s);
        // Pass 0 names 340 and 342; 342 is recovered in that pass, so pass 1 names only 340.
        ASSERT_EQ(antigas.size(), passe == 0 ? 2 : 1) << log.linhas().join(u'\n').toStdString();
        const QString prefixo =
            u"[ERRO MONITOR VENDAS] Venda 340 está reservada há 10 min para o "
            "Aparelho Série 900000001 (sessão 1111) pela conexão %1 ("_s.arg(ligado);
        // The line starts with the sale, its age in minutes, its device, its session and the
        // owner's connection id.
        EXPECT_TRUE(antigas.first().startsWith(prefixo)) << antigas.first().toStdString();
        // A connected owner is not labelled as disconnected.
        EXPECT_FALSE(antigas.first().contains(u"desligada do banco"_s));
        // The line ends with the description of whoever leads the device.
        EXPECT_TRUE(
            antigas.first().endsWith(u") e segue sem desfecho; o aparelho é conduzido por "_s +
                                     OutroMonitor::identidade(u"outro"_s).descricao))
            << antigas.first().toStdString();
        if (passe == 0) {
            // Nobody held its device, so this monitor took it at the start of the pass.
            EXPECT_EQ(antigas.last(),
                      u"[ERRO MONITOR VENDAS] Venda 342 está reservada há 7 min para o Aparelho "
                      "Série 900000003 (sessão 3333) pela conexão -1 (desligada do banco) e segue "
                      "sem desfecho; o aparelho é conduzido por "_s +
                          IdentidadeDoMonitor::atual().descricao);
        }
    }
    // After two passes the claim led by the other monitor is still A, and the abandoned one ended
    // authorised.
    EXPECT_EQ(status(travada, u"STATUS_PROCESSAMENTO"_s), u"A"_s);
    esperaAutorizada(abandonada);
}

// The device issued the coupon, but what came back could not be used: the pass asks the device
// for the session at once and stores what it kept.
class RespostaDanificada : public Recuperacao, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(RespostaDanificada, TheSaleEndsWithTheDevicesOwnDocumentAndNoSecondCoupon)
{
    // The device damages its answer once, with the kind the parameter names; the next sale gets a
    // normal answer.
    ConfiguracaoEmulador configuracao = ConfiguracaoEmulador::pronta();
    configuracao.respostaDanificada = QString::fromLatin1(GetParam());
    configuracao.respostaDanificadaVezes = 1;
    const DispositivoEmulado& aparelho = registraAparelho(u"900000001"_s, 0, configuracao);
    const qint32 venda = insereVenda(u"304"_s);
    const qint32 seguinte = insereVenda(u"305"_s);

    processaVendas();

    esperaAutorizada(venda);
    esperaAutorizada(seguinte);
    // Different keys show the second sale got its own coupon and not the recovered one.
    EXPECT_NE(cupom(venda).value(u"CHAVE"_s), cupom(seguinte).value(u"CHAVE"_s));
    EXPECT_EQ(tentativas(venda), 1);
    // Two coupons and two sends: the damaged answer was recovered from the session, not sent
    // again.
    EXPECT_EQ(cuponsEmitidos(aparelho), 2);
    EXPECT_EQ(chamadas(aparelho, u"EnviarDadosVenda"_s), 2);
    EXPECT_TRUE(emAndamento().isEmpty());
    EXPECT_EQ(log.linhas().filter(u"resultado recuperado"_s).size(), 1)
        << log.linhas().join(u'\n').toStdString();
}

// The damage kinds also serve as the test names.
INSTANTIATE_TEST_SUITE_P(Tipos, RespostaDanificada,
                         ::testing::Values("VAZIA", "NULA", "CURTA", "BASE64"),
                         [](const ::testing::TestParamInfo<const char*>& aInfo) {
                             return std::string(aInfo.param);
                         });

TEST_F(Recuperacao, ALibraryThatCrashedTwiceOnACouponIsNotCalledForItUntilTheOperatorActs)
{
    const DispositivoEmulado& aparelho = registraAparelho(u"900000001"_s);
    const qint32 venda = insereVenda(u"306"_s);
    const qint32 sessao = autorizaSemGravar(u"900000001"_s);
    // The claim on the session the device already authorised; the checks below expect the table to
    // reach 2 failures after the single report written below.
    registraEmAndamento(venda, u"900000001"_s, sessao, -1, 1);
    // The report a second crash leaves behind before the process dies.
    const QString relatorios = PastaBase::sob({u"CrashReports"_s});
    QDir().mkpath(relatorios);
    // Named from GuardaDeFalhaFatal's prefix, "1-1" and its pending suffix, so the pass takes it
    // for a pending report.
    const QString pendente =
        QDir(relatorios)
            .filePath(QString::fromLatin1(GuardaDeFalhaFatal::kPrefixo) + u"1-1"_s +
                      QString::fromLatin1(GuardaDeFalhaFatal::kSufixoPendente));
    QFile relatorio(pendente);
    ASSERT_TRUE(relatorio.open(QIODevice::WriteOnly));
    // One line of key=value fields: signal 11, the function that was running, the device, the
    // coupon and the session.
    relatorio.write(u"sinal=11 funcao=ConsultarNumeroSessao aparelho=900000001 cupom=%1 "
                    "sessao=%2\n"_s.arg(venda)
                        .arg(sessao)
                        .toUtf8());
    relatorio.close();
    aparelho.apagaLog();

    // Two passes give the same refusal line, and ConsultarNumeroSessao is not called in either.
    for (int passe = 0; passe < 2; ++passe) {
        SCOPED_TRACE(passe);
        log.zera();
        processaVendas();
        EXPECT_TRUE(log.linhas().contains(
            u"[ERRO MONITOR VENDAS] A biblioteca do Aparelho Série 900000001 falhou 2 vezes com a "
            "Venda 306; o aparelho não será chamado para ela até que o operador o verifique no "
            "Cadastro de SAT !"_s))
            << log.linhas().join(u'\n').toStdString();
        EXPECT_EQ(status(venda, u"STATUS_PROCESSAMENTO"_s), u"A"_s);
        EXPECT_EQ(chamadas(aparelho, u"ConsultarNumeroSessao"_s), 0);
    }
    // The report file is gone after it was counted, so the second pass did not raise the count to
    // 3.
    EXPECT_FALSE(QFile::exists(pendente)) << "the report was counted once";
    EXPECT_EQ(banco
                  .consulta(u"SELECT FALHAS FROM TB_FALHA_APARELHO WHERE NUMERO_SERIE = "
                            "'900000001' AND ID_CUPOM = :ID"_s,
                            {{u"ID"_s, venda}})
                  .value(0)
                  .value(u"FALHAS"_s),
              2);

    // Once the device is marked as verified, the next pass recovers the sale; a coupon count of 1
    // shows it was not issued again.
    modSat->doAparelhoVerificado(u"900000001"_s);
    processaVendas();

    esperaAutorizada(venda);
    EXPECT_EQ(cuponsEmitidos(aparelho), 1);
}

TEST_F(Recuperacao, ASaleWhoseCopyCannotBeSavedStillEndsAuthorised)
{
    const DispositivoEmulado& aparelho = registraAparelho(u"900000001"_s);
    const qint32 venda = insereVenda(u"307"_s);
    // A file where the folder of authorised sales should be: nothing can be written under it.
    QFile bloqueio(PastaBase::sob({u"VENDA"_s}));
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();

    processaVendas();

    esperaAutorizada(venda);
    EXPECT_EQ(cuponsEmitidos(aparelho), 1);
    // Exactly one error line for the copy that could not be written, and the sale still ended
    // authorised.
    EXPECT_EQ(log.linhas()
                  .filter(u"[ERRO MONITOR VENDAS] Cupom autorizado; a cópia do documento "
                          "não foi gravada: "_s)
                  .size(),
              1)
        << log.linhas().join(u'\n').toStdString();
}

TEST_F(Recuperacao, AnAuthorisationTheRowRefusesEndsFinishedWithWhatFitsNamingWhatWasLeftOut)
{
    const DispositivoEmulado& aparelho = registraAparelho(u"900000001"_s);
    const qint32 venda = insereVenda(u"308"_s);
    // The check lets through only keys shorter than 10 characters, so a 44-character key is
    // refused while the rest of the row can be written.
    banco.executa(u"ALTER TABLE TB_CUPOM ADD CONSTRAINT CK_CHAVE_CURTA "
                  "CHECK (CHAVE IS NULL OR CHAR_LENGTH(CHAVE) < 10)"_s);

    processaVendas();

    const QVariantMap linha = cupom(venda);
    EXPECT_EQ(linha.value(u"STATUS_PROCESSAMENTO"_s), u"P"_s);
    EXPECT_EQ(linha.value(u"STATUS_CUPOM"_s), u"F"_s) << "never \"E\": the coupon was issued";
    EXPECT_EQ(linha.value(u"TENTATIVAS"_s), 1);
    const QString mensagem = linha.value(u"MENSAGEM"_s).toString();
    // The key is read from modSat after the pass, to compare with the message and the log.
    const QString chave = modSat->ChaveCupom();
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(mensagem, u"Autorizado pelo Aparelho Série 900000001 com a chave "_s + chave +
                            u"; parte do resultado não coube no cupom; não gravado: CHAVE"_s);
    // The key that did not fit is left null, and the message names CHAVE as the part left out.
    EXPECT_TRUE(linha.value(u"CHAVE"_s).isNull());
    EXPECT_FALSE(linha.value(u"XML_AUTORIZADO"_s).toString().isEmpty()) << "what fits is stored";
    EXPECT_EQ(linha.value(u"CODIGO_RETORNO"_s), 6000);
    EXPECT_EQ(log.linhas()
                  .filter(u"[ERRO MONITOR VENDAS] O Aparelho Série 900000001 autorizou o cupom de "
                          "chave "_s +
                          chave + u", gravado como finalizado sem CHAVE: "_s)
                  .size(),
              1)
        << log.linhas().join(u'\n').toStdString();
    EXPECT_EQ(cuponsEmitidos(aparelho), 1);
    EXPECT_TRUE(emAndamento().isEmpty());
}

TEST_F(Recuperacao, ABrokenLeastUsedDeviceIsPassedOverAndTheOthersServeTheQueue)
{
    // The first device's library is broken and the second one is healthy; both sales go to the
    // healthy one.
    DispositivoEmulado& falho = registraAparelho(u"900000001"_s);
    estragaAparelho(falho, true);
    const DispositivoEmulado& bom = registraAparelho(u"900000002"_s, 5);
    const qint32 primeira = insereVenda(u"309"_s);
    const qint32 segunda = insereVenda(u"310"_s);

    processaVendas();

    esperaAutorizada(primeira);
    esperaAutorizada(segunda);
    EXPECT_EQ(cuponsEmitidos(bom), 2);
    // The broken library is tried once and set aside for 30 s.
    EXPECT_EQ(log.linhas().filter(u"[ERRO MONITOR VENDAS] Arquivo não encontrado: "_s).size(), 1);

    EXPECT_EQ(log.linhas().filter(u"Aparelho Série 900000001 fica em quarentena por 30 s"_s).size(),
              1);

    log.zera();
    const qint32 terceira = insereVenda(u"311"_s);
    // The next pass comes within the 30 s, so the broken device is not tried and a line says how
    // long it stays aside.
    processaVendas();
    esperaAutorizada(terceira);
    EXPECT_TRUE(log.linhas().filter(u"[ERRO MONITOR VENDAS] Arquivo não encontrado: "_s).isEmpty())
        << "the device set aside is not tried again at once";
    EXPECT_EQ(log.linhas().filter(u"Aparelho Série 900000001 em quarentena por mais "_s).size(), 1)
        << log.linhas().join(u'\n').toStdString();
}

// A device that remembers few sessions would lose the claim's session to a later sale or probe,
// and recovery would then take the claimed sale for one that never arrived.
TEST_F(Recuperacao, ADeviceWithAnUnresolvedClaimTakesNoNewSaleNorProbe)
{
    ConfiguracaoEmulador ocupado = ConfiguracaoEmulador::pronta();
    ocupado.ocupado = true;
    // A busy device with a claim on session 4242, next to a healthy one.
    const DispositivoEmulado& pendente = registraAparelho(u"900000001"_s, 0, ocupado);
    const DispositivoEmulado& bom = registraAparelho(u"900000002"_s, 5);
    const qint32 reivindicada = insereVenda(u"314"_s);
    registraEmAndamento(reivindicada, u"900000001"_s, 4242);
    const qint32 nova = insereVenda(u"315"_s);

    for (int passe = 0; passe < 2; ++passe) {
        SCOPED_TRACE(passe);
        log.zera();
        processaVendas();
        // Pass 0 writes the waiting line, and pass 1 does not write it again.
        EXPECT_EQ(log.linhas()
                      .filter(u"Aparelho Série 900000001 aguarda a resolução da sessão 4242 e "
                              "não recebe outro cupom antes dela ..."_s)
                      .size(),
                  passe == 0 ? 1 : 0)
            << log.linhas().join(u'\n').toStdString();
    }

    esperaAutorizada(nova);
    EXPECT_EQ(cuponsEmitidos(bom), 1);
    // The device holding the claim was neither probed with ConsultarSAT nor sent the new sale.
    EXPECT_TRUE(chamadasAoAparelho(pendente, u"ConsultarSAT"_s).isEmpty()) << "probed";
    EXPECT_TRUE(chamadasAoAparelho(pendente, u"EnviarDadosVenda"_s).isEmpty());
    EXPECT_EQ(status(reivindicada, u"STATUS_PROCESSAMENTO"_s), u"A"_s);
    EXPECT_EQ(emAndamento().size(), 1);
}

TEST_F(Recuperacao, APendingCrashReportSetsItsDeviceAsideBeforeAnyDeviceIsCalled)
{
    const DispositivoEmulado& quebra = registraAparelho(u"900000001"_s);
    const DispositivoEmulado& bom = registraAparelho(u"900000002"_s, 5);
    const qint32 venda = insereVenda(u"313"_s);
    // What a crash of the library in process left behind: the process died with it.
    const QString relatorios = PastaBase::sob({u"CrashReports"_s});
    QDir().mkpath(relatorios);
    // "2-2" with the same prefix and suffix: a pending report left by a crash in EnviarDadosVenda
    // on device 900000001.
    QFile relatorio(QDir(relatorios)
                        .filePath(QString::fromLatin1(GuardaDeFalhaFatal::kPrefixo) + u"2-2"_s +
                                  QString::fromLatin1(GuardaDeFalhaFatal::kSufixoPendente)));
    ASSERT_TRUE(relatorio.open(QIODevice::WriteOnly));
    relatorio.write(
        u"sinal=11 funcao=EnviarDadosVenda aparelho=900000001 cupom=%1 sessao=1\n"_s.arg(venda)
            .toUtf8());
    relatorio.close();

    processaVendas();

    // The sale goes to the healthy device, and the device named in the report is not called at
    // all.
    esperaAutorizada(venda);
    EXPECT_EQ(cuponsEmitidos(bom), 1);
    EXPECT_TRUE(chamadasAoAparelho(quebra, u"ConsultarSAT"_s).isEmpty())
        << "the device whose library crashed was called";
    EXPECT_EQ(log.linhas().filter(u"Aparelho Série 900000001 fica em quarentena por 30 s"_s).size(),
              1)
        << log.linhas().join(u'\n').toStdString();
    // The report counts one failure for this device and sale.
    EXPECT_EQ(banco
                  .consulta(u"SELECT FALHAS FROM TB_FALHA_APARELHO WHERE NUMERO_SERIE = "
                            "'900000001' AND ID_CUPOM = :ID"_s,
                            {{u"ID"_s, venda}})
                  .value(0)
                  .value(u"FALHAS"_s),
              1);
}

TEST_F(Recuperacao, ACancellationTheDeviceCarriedOutBeforeItsMonitorDiedIsFinishedFromIt)
{
    const DispositivoEmulado& aparelho = registraAparelho(u"900000001"_s);
    // The device issues a sale directly, and a cancellation of it is inserted for the pass.
    const QString autorizado = autorizaDireto(u"900000001"_s);
    const qint32 cancelamento = insereCancelamento(u"312"_s, autorizado, 900000001, 1);
    modSat->doConfiguraSAT(u"900000001"_s);
    const qint32 sessao = modSat->doReservaSessao();
    // The device carries out the cancellation under a reserved session, and the claim with kind
    // "C" points at that session, as a monitor that died before writing the row would leave it.
    modSat->doCancelaCupom(autorizado);
    registraEmAndamento(cancelamento, u"900000001"_s, sessao, -1, 0, u"C"_s);

    processaVendas();
    processaCancelamentos();

    const QVariantMap linha = cupom(cancelamento);
    EXPECT_EQ(linha.value(u"STATUS_CUPOM"_s), u"F"_s)
        << linha.value(u"MENSAGEM"_s).toString().toStdString();
    // 7000 is the return code the test expects of a finished cancellation.
    EXPECT_EQ(linha.value(u"CODIGO_RETORNO"_s), 7000);
    EXPECT_EQ(linha.value(u"TENTATIVAS"_s), 1) << "the attempt was counted when it was sent";
    EXPECT_EQ(cuponsEmitidos(aparelho), 2) << "one sale and one cancellation";
    // The only CancelarUltimaVenda is the direct one: the passes finished the row from the device
    // and did not cancel again.
    EXPECT_EQ(chamadas(aparelho, u"CancelarUltimaVenda"_s), 1);
}

// A device that keeps only its last session no longer knows a claim's; its last sale or
// cancellation tells whether it received the claim only when that one was claimed here before.
class UltimaSessao : public Recuperacao
{
protected:
    // Registers a device that keeps just one session, its last.
    const DispositivoEmulado& registraQueGuardaSoAUltima()
    {
        ConfiguracaoEmulador configuracao = ConfiguracaoEmulador::pronta();
        configuracao.sessoesGuardadas = 1;
        return registraAparelho(u"900000001"_s, 0, configuracao);
    }
};

TEST_F(UltimaSessao, ALastSaleClaimedHereBeforeTheClaimMeansTheClaimNeverArrived)
{
    const DispositivoEmulado& aparelho = registraQueGuardaSoAUltima();
    // An earlier sale is authorised and recorded as claimed here, so the device's last session is
    // one of this monitor's.
    registraSessao(u"900000001"_s, autorizaSemGravar(u"900000001"_s));
    const qint32 venda = insereVenda(u"321"_s);
    // Session 4242 is unknown to the device, and its last sale was claimed here, so the claim
    // never arrived and the sale is sent.
    registraEmAndamento(venda, u"900000001"_s, 4242);
    aparelho.apagaLog();

    processaVendas();

    esperaAutorizada(venda);
    // The earlier sale and this one, with a single send for this one.
    EXPECT_EQ(cuponsEmitidos(aparelho), 2) << "the earlier sale and this one";
    EXPECT_EQ(chamadas(aparelho, u"EnviarDadosVenda"_s), 1);
    EXPECT_TRUE(emAndamento().isEmpty());
    EXPECT_TRUE(log.linhas().contains(
        u"Venda 321 não chegou ao Aparelho Série 900000001; volta para a fila ..."_s));
}

// The device did issue the claimed sale, and another program's sale on it since pushed the
// claim's session out: taking the claim for one that never arrived would issue it twice.
TEST_F(UltimaSessao, ALastSaleFromElsewhereLeavesTheClaimForTheOperator)
{
    const DispositivoEmulado& aparelho = registraQueGuardaSoAUltima();
    const qint32 venda = insereVenda(u"322"_s);
    // The claimed sale is authorised on the device, and then another sale not claimed here pushes
    // its session out.
    const qint32 sessao = autorizaSemGravar(u"900000001"_s);
    registraEmAndamento(venda, u"900000001"_s, sessao);
    const qint32 alheia = autorizaSemGravar(u"900000001"_s);
    aparelho.apagaLog();

    // Two passes, and neither sends the claimed sale.
    for (int passe = 0; passe < 2; ++passe)
        processaVendas();

    EXPECT_EQ(status(venda, u"STATUS_PROCESSAMENTO"_s), u"A"_s);
    EXPECT_EQ(emAndamento().size(), 1);
    EXPECT_EQ(chamadas(aparelho, u"EnviarDadosVenda"_s), 0);
    // The error names both sessions: the claim's, which the device no longer knows, and its last
    // fiscal session, which belongs to no earlier claim.
    EXPECT_TRUE(log.linhas().contains(
        u"[ERRO MONITOR VENDAS] Venda 322 aguarda a resposta do Aparelho Série 900000001 e não "
        "será enviada de novo antes dela: o aparelho não conhece mais a sessão %1 e a última "
        "sessão fiscal dele (%2) não é de um cupom reservado antes deste; confira no aparelho se "
        "o cupom foi emitido"_s.arg(sessao)
            .arg(alheia)))
        << log.linhas().join(u'\n').toStdString();
}

// Without ConsultarUltimaSessaoFiscal a device has only its session list to answer from: a
// session it does not know never reached it, and the sale goes out again, once.
TEST_F(UltimaSessao, ADeviceWithoutTheLastSessionQueryTakesAnUnknownSessionForNeverReceived)
{
    const DispositivoEmulado& aparelho = registraQueGuardaSoAUltima();
    // Swaps the device's library for the emulator build named by
    // VORANTIS_EMULADOR_SEM_ULTIMA_SESSAO, which lacks ConsultarUltimaSessaoFiscal.
    ASSERT_TRUE(QFile::remove(aparelho.caminhoBiblioteca()));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VORANTIS_EMULADOR_SEM_ULTIMA_SESSAO),
                            aparelho.caminhoBiblioteca()));
    const qint32 venda = insereVenda(u"323"_s);
    registraEmAndamento(venda, u"900000001"_s, 4343);

    processaVendas();

    esperaAutorizada(venda);
    EXPECT_EQ(cuponsEmitidos(aparelho), 1);
    // The pass asks for session 4343 once, never asks for the last fiscal session, and sends the
    // sale once.
    EXPECT_EQ(chamadas(aparelho, u"ConsultarNumeroSessao"_s), 1);
    EXPECT_EQ(chamadas(aparelho, u"ConsultarUltimaSessaoFiscal"_s), 0);
    EXPECT_TRUE(emAndamento().isEmpty());
}

// The fault first measured from outside: the answer to one sale is lost and the device, which
// keeps only its last session, answers busy to the first question about it.
TEST_F(UltimaSessao, ALostAnswerAndABusySessionQueryStillGiveOneCouponPerSale)
{
    ConfiguracaoEmulador configuracao = ConfiguracaoEmulador::pronta();
    // One kept session, one empty answer and one busy answer to the session query, on a single
    // device with four sales.
    configuracao.sessoesGuardadas = 1;
    configuracao.respostaDanificada = u"VAZIA"_s;
    configuracao.respostaDanificadaVezes = 1;
    configuracao.ocupadoNaConsultaDeSessao = 1;
    registraAparelho(u"900000001"_s, 0, configuracao);
    QList<qint32> vendas;
    for (const QString& numero : {u"330"_s, u"331"_s, u"332"_s, u"333"_s})
        vendas << insereVenda(numero);

    // Up to four passes, stopping early once no row is still A.
    for (int passe = 0; passe < 4 && !banco
                                          .consulta(u"SELECT ID FROM TB_CUPOM WHERE "
                                                    "STATUS_PROCESSAMENTO = 'A'"_s)
                                          .isEmpty();
         ++passe)
        processaVendas();

    // Whatever passes it took, each sale has exactly one coupon and no claim is left open.
    esperaUmCupomPorVenda(vendas);
    EXPECT_TRUE(emAndamento().isEmpty());
}

} // namespace
