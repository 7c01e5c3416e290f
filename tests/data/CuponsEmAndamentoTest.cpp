// The claim written before a device is called: one coupon is in flight for one monitor at a
// time, and the row's results, status and the end of the claim are written together.
#include "ComBanco.h"
#include "common/Erro.h"

using namespace Qt::StringLiterals;

namespace
{

class CuponsEmAndamento : public ComBanco
{
protected:
    // Both modules are created here, before any test body, so each fixture starts with two
    // connected monitors. The tests need both to reach `fila` on the same database.
    CuponsEmAndamento()
    {
        modulo.DataModuleCreate();
        outro.DataModuleCreate();
    }

    // Reads every claim row, whichever monitor wrote it. The tests use its size to count the
    // claims in flight and its first row to see which claim won.
    QList<QVariantMap> registros()
    {
        return banco.consulta(u"SELECT * FROM TB_CUPOM_EM_ANDAMENTO"_s);
    }

    // Another monitor on the same database, with a connection of its own.
    Tdm outro{OutroMonitor::identidade(u"outro"_s)};
};

TEST_F(CuponsEmAndamento, OnlyOneMonitorCanClaimACouponAndAnEndedOneCannotBeClaimedAgain)
{
    const qint32 id = banco.insereCupom();
    const qint32 aparelho = banco.insereAparelho();

    // The first claim takes the row. The second, from the other monitor with its own device and
    // session, returns false and adds no second claim row.
    EXPECT_TRUE(modulo.fila.reserva(id, u"V"_s, u"900004019"_s, 111));
    EXPECT_FALSE(outro.fila.reserva(id, u"V"_s, u"900004020"_s, 222));
    EXPECT_EQ(registros().size(), 1);
    // The claim row keeps the winning call's session, 111, and not the refused 222.
    EXPECT_EQ(registros().first().value(u"NUMERO_SESSAO"_s), 111);
    EXPECT_EQ(banco.aparelho(aparelho).value(u"AUTORIZACOES"_s), 1)
        << "the count rose with the claim that succeeded, and only with it";

    TResultadoCupom resultado;
    resultado.numero = 7;
    resultado.serie = 900004019;
    resultado.sessao = 111;
    resultado.retorno = 6000;
    resultado.chave = u"35150708723218000186599000040190000071234567"_s;
    resultado.xml = u"<CFe/>"_s;
    resultado.mensagem = u"Emitido com sucesso"_s;
    // The claim is found by the coupon id together with the session it was made with, 111. The
    // result goes into the coupon row, and the claim row is gone afterwards.
    modulo.fila.finaliza(id, 111, resultado, true);

    EXPECT_TRUE(registros().isEmpty());
    // After finaliza the row is no longer 'A', so a new claim on it fails even though no claim row
    // remains.
    EXPECT_FALSE(outro.fila.reserva(id, u"V"_s, u"900004020"_s, 333))
        << "a finished row is no longer waiting";
    const QVariantMap linha = banco.cupom(id);
    EXPECT_EQ(linha.value(u"STATUS_PROCESSAMENTO"_s), u"P"_s);
    EXPECT_EQ(linha.value(u"STATUS_CUPOM"_s), u"F"_s);
    EXPECT_EQ(linha.value(u"CHAVE"_s), resultado.chave);
    EXPECT_EQ(linha.value(u"MENSAGEM"_s), resultado.mensagem);
    // One attempt is counted: the single claim that reached a result.
    EXPECT_EQ(linha.value(u"TENTATIVAS"_s), 1);
}

TEST_F(CuponsEmAndamento, AReleasedCouponWaitsAgainAndCanBeClaimedOnce)
{
    const qint32 id = banco.insereCupom();
    ASSERT_TRUE(modulo.fila.reserva(id, u"V"_s, u"900004019"_s, 111));

    // libera ends the claim without a result and puts the coupon back to waiting ('A'), so any
    // monitor may claim it again.
    modulo.fila.libera(id, 111);

    EXPECT_EQ(banco.cupom(id).value(u"STATUS_PROCESSAMENTO"_s), u"A"_s);
    EXPECT_TRUE(outro.fila.reserva(id, u"V"_s, u"900004020"_s, 222));
    // A release names the session it was claimed with. The old session 111 no longer matches
    // outro's claim with 222, so it throws and outro's claim row stays.
    EXPECT_THROW(modulo.fila.libera(id, 111), EVorantis)
        << "the first claim is gone and must not end the second";
    EXPECT_EQ(registros().size(), 1);
}

TEST_F(CuponsEmAndamento, AClaimThatIsGoneWritesNothingIntoTheRow)
{
    const qint32 id = banco.insereCupom();
    ASSERT_TRUE(modulo.fila.reserva(id, u"V"_s, u"900004019"_s, 111));
    modulo.fila.libera(id, 111);
    // The whole row is kept so that the comparison below catches any column that either end path
    // writes before it throws.
    const QVariantMap antes = banco.cupom(id);

    TResultadoCupom resultado;
    resultado.chave = u"35150708723218000186599000040190000071234567"_s;
    // Both ways of ending a claim throw when the pair (id, 111) has no claim row, and neither one
    // touches the coupon.
    EXPECT_THROW(modulo.fila.finaliza(id, 111, resultado, true), EVorantis);
    EXPECT_THROW(modulo.fila.finalizaComErro(id, 111, u"falhou"_s, true), EVorantis);

    EXPECT_EQ(banco.cupom(id), antes);
}

TEST_F(CuponsEmAndamento, AClaimOnlyTakesAWaitingRowOfItsKind)
{
    CupomDeTeste processado;
    processado.status = u"P"_s;
    const qint32 jaProcessado = banco.insereCupom(processado);
    const qint32 venda = banco.insereCupom();

    // Three refusals: a row already 'P', a sale row claimed as a cancellation ('C'), and an id
    // with no row. None of them leaves a claim row.
    EXPECT_FALSE(modulo.fila.reserva(jaProcessado, u"V"_s, u"900004019"_s, 1));
    EXPECT_FALSE(modulo.fila.reserva(venda, u"C"_s, u"900004019"_s, 2));
    EXPECT_FALSE(modulo.fila.reserva(999999, u"V"_s, u"900004019"_s, 3));
    EXPECT_TRUE(registros().isEmpty());
}

TEST_F(CuponsEmAndamento, TheQueueLeavesOutACouponInFlight)
{
    const qint32 emVoo = banco.insereCupom();
    const qint32 esperando = banco.insereCupom();
    // outro's claim is enough to keep the coupon out of modulo's queue, so the queue is filtered
    // by every monitor's claims and not only its own.
    ASSERT_TRUE(outro.fila.reserva(emVoo, u"V"_s, u"900004019"_s, 1));

    modulo.doCarregaFila(u"V"_s);

    EXPECT_EQ(coluna(modulo.qryCupom, u"ID"_s), QStringList{QString::number(esperando)});
}

// A claim is another monitor's while that monitor's lease holds its device, connected or not: its
// connection may be down while its call goes on. Once the lease runs out, its claims are this
// monitor's to recover.
TEST_F(CuponsEmAndamento, RecoveryReadsOnlyClaimsOnDevicesNoOtherMonitorHolds)
{
    const qint32 doOutro = banco.insereCupom();
    const qint32 desligado = banco.insereCupom();
    const qint32 proprio = banco.insereCupom();
    const qint32 abandonado = banco.insereCupom();
    // One device each: a device with a claim takes no other.
    ASSERT_TRUE(outro.fila.reserva(doOutro, u"V"_s, u"900004019"_s, 1));
    ASSERT_TRUE(outro.fila.reserva(desligado, u"V"_s, u"900004022"_s, 4));
    ASSERT_TRUE(modulo.fila.reserva(proprio, u"V"_s, u"900004020"_s, 2));
    ASSERT_TRUE(outro.fila.reserva(abandonado, u"V"_s, u"900004021"_s, 3));
    // desligado's claim keeps its device lease but loses its connection number. The expectation
    // below shows that it still is not recoverable.
    banco.executa(u"UPDATE TB_CUPOM_EM_ANDAMENTO SET CONEXAO = -1 WHERE ID_CUPOM = :ID"_s,
                  {{u"ID"_s, desligado}});
    // After this call, as the expectation below shows, device 900004021 is no longer held by
    // outro, so abandonado becomes recoverable.
    OutroMonitor::conduz(banco, u"outro"_s, u"900004021"_s, -1);

    QList<qint32> recuperaveis;
    for (const TCupomEmAndamento& reivindicacao : modulo.fila.emAndamento())
        recuperaveis << reivindicacao.idCupom;

    // The list is compared in order. proprio was inserted and claimed before abandonado, and
    // emAndamento yields it first.
    EXPECT_EQ(recuperaveis, (QList<qint32>{proprio, abandonado}));
}

// The lease: one monitor drives a device at a time, keeps it through a lost connection, and
// hands it over only by letting the lease run out or by giving it up when it stops.
TEST_F(CuponsEmAndamento, ADeviceIsDrivenByOneMonitorAtATimeUntilItsLeaseRunsOut)
{
    const qint32 aparelho = banco.insereAparelho();
    const qint32 primeiro = banco.insereCupom();
    const qint32 segundo = banco.insereCupom();
    // The claim takes the lease on 900004019. Releasing the claim does not give the lease up, so
    // the device stays this monitor's.
    ASSERT_TRUE(modulo.fila.reserva(primeiro, u"V"_s, u"900004019"_s, 1));
    modulo.fila.libera(primeiro, 1);

    // outro's attempt to take the device is refused. It names the holder by its description and
    // reports how long the lease has left.
    const TPosseDoAparelho recusada = outro.doAssumeAparelho(u"900004019"_s);
    EXPECT_FALSE(recusada.nossa);
    EXPECT_EQ(recusada.outroDono, OutroMonitor::identidade(u"este"_s).descricao);
    // Validity, the default longest call in a host and the margin.
    EXPECT_GT(recusada.segundos, 150);
    EXPECT_LE(recusada.segundos, 160);
    // A claim on a device that another monitor holds is refused as DeOutroMonitor. It writes no
    // claim row and does not raise AUTORIZACOES.
    const TReserva reserva = outro.fila.reserva(segundo, u"V"_s, u"900004019"_s, 2);
    EXPECT_EQ(reserva.situacao, TReserva::TSituacao::DeOutroMonitor);
    EXPECT_TRUE(registros().isEmpty());
    EXPECT_EQ(banco.aparelho(aparelho).value(u"AUTORIZACOES"_s), 1)
        << "only the first claim counted";
    EXPECT_EQ(outro.doSituacaoDoAparelho(u"900004019"_s).outroDono,
              OutroMonitor::identidade(u"este"_s).descricao);
    EXPECT_TRUE(modulo.doSituacaoDoAparelho(u"900004019"_s).outroDono.isEmpty());

    modulo.conexao.Close();
    // After its connection closes, the same monitor asks again and still holds the device.
    // assumida stays false because nothing changed hands.
    const TPosseDoAparelho renovada = modulo.doAssumeAparelho(u"900004019"_s);
    EXPECT_TRUE(renovada.nossa) << "a new connection of the same monitor keeps the device";
    EXPECT_FALSE(renovada.assumida);

    OutroMonitor::conduz(banco, u"este"_s, u"900004019"_s, -1);
    // With this monitor's lease run out, outro takes the device. assumida marks the change of
    // hands, and outroDono names the monitor it was taken from.
    const TPosseDoAparelho assumida = outro.doAssumeAparelho(u"900004019"_s);
    EXPECT_TRUE(assumida.nossa);
    EXPECT_TRUE(assumida.assumida);
    EXPECT_EQ(assumida.outroDono, OutroMonitor::identidade(u"este"_s).descricao);
    // The roles are now reversed: modulo is the outside monitor and is refused.
    EXPECT_EQ(modulo.fila.reserva(segundo, u"V"_s, u"900004019"_s, 3).situacao,
              TReserva::TSituacao::DeOutroMonitor);

    // Only the devices outro holds are renewed. Here that is just 900004019.
    const QList<TPosseDoAparelho> renovadas = outro.doRenovaPosses();
    ASSERT_EQ(renovadas.size(), 1) << "the one device in use";
    EXPECT_TRUE(renovadas.first().nossa);
    // Giving the leases up lets modulo take the device at once, without waiting for the lease to
    // expire.
    outro.doLiberaPosses();
    EXPECT_TRUE(modulo.doAssumeAparelho(u"900004019"_s).nossa) << "given up when it stopped";
}

TEST_F(CuponsEmAndamento, ADeviceWithAClaimTakesNoOtherCouponUntilItIsResolved)
{
    const qint32 primeiro = banco.insereCupom();
    const qint32 segundo = banco.insereCupom();
    ASSERT_TRUE(modulo.fila.reserva(primeiro, u"V"_s, u"900004019"_s, 1));

    // The coupon is different, but the device already has an open claim, so it is refused as
    // AparelhoPendente and no second claim row is written.
    const TReserva recusada = modulo.fila.reserva(segundo, u"V"_s, u"900004019"_s, 2);

    EXPECT_EQ(recusada.situacao, TReserva::TSituacao::AparelhoPendente);
    EXPECT_EQ(registros().size(), 1);
    // The device's state shows the one open claim, its session 1, and no quarantine.
    const Tdm::TSituacaoDoAparelho situacao = modulo.doSituacaoDoAparelho(u"900004019"_s);
    EXPECT_EQ(situacao.reivindicacoes, 1);
    EXPECT_EQ(situacao.sessaoReivindicada, 1);
    EXPECT_EQ(situacao.quarentena, 0);
    EXPECT_TRUE(modulo.fila.reserva(segundo, u"V"_s, u"900004020"_s, 2)) << "another device";

    // Once the claim is released the device has no claims and accepts a new one, even for the same
    // coupon with a new session, 3.
    modulo.fila.libera(primeiro, 1);
    EXPECT_EQ(modulo.doSituacaoDoAparelho(u"900004019"_s).reivindicacoes, 0);
    EXPECT_TRUE(modulo.fila.reserva(primeiro, u"V"_s, u"900004019"_s, 3));
}

// Each claim keeps its session among the device's latest hundred, in claim order: new sessions
// are drawn outside them, and a device's last fiscal session is judged against them.
TEST_F(CuponsEmAndamento, ClaimsKeepTheLatestHundredSessionsOfEachDeviceInOrder)
{
    // Each claim is released at once so that the device is free for the next one. That gives
    // sessions 1 to 103 in claim order.
    for (qint32 sessao = 1; sessao <= 103; ++sessao) {
        const qint32 id = banco.insereCupom();
        ASSERT_TRUE(modulo.fila.reserva(id, u"V"_s, u"900004019"_s, sessao));
        modulo.fila.libera(id, sessao);
    }
    const qint32 outroAparelho = banco.insereCupom();
    ASSERT_TRUE(modulo.fila.reserva(outroAparelho, u"V"_s, u"900004020"_s, 2));

    const QSet<qint32> recentes = modulo.doSessoesRecentes(u"900004019"_s);
    // Of the 103 sessions, only the latest 100 are kept: 4 to 103. Sessions 1 to 3 are dropped.
    EXPECT_EQ(recentes.size(), 100);
    EXPECT_FALSE(recentes.contains(3)) << "the oldest are dropped";
    EXPECT_TRUE(recentes.contains(4));
    EXPECT_TRUE(recentes.contains(103));
    // Sessions are kept per device, so the other device holds only its own session 2.
    EXPECT_EQ(modulo.doSessoesRecentes(u"900004020"_s), QSet<qint32>{2});

    // The device's last fiscal session against a claim of session 103.
    EXPECT_TRUE(modulo.doSessaoAnteriorAReserva(u"900004019"_s, 103, 50));
    EXPECT_FALSE(modulo.doSessaoAnteriorAReserva(u"900004019"_s, 50, 103))
        << "claimed after the claim";
    EXPECT_FALSE(modulo.doSessaoAnteriorAReserva(u"900004019"_s, 103, 103));
    EXPECT_FALSE(modulo.doSessaoAnteriorAReserva(u"900004019"_s, 103, 777777))
        << "never claimed here";
    EXPECT_FALSE(modulo.doSessaoAnteriorAReserva(u"900004020"_s, 103, 50))
        << "claimed on another device";
}

// The end of a device's sale and the claim of its next one, in one transaction.
class FimEReserva : public CuponsEmAndamento
{
protected:
    // One registered device, two waiting coupons, and the end of anterior's call with session 111,
    // ready for each test to adjust.
    FimEReserva()
    {
        banco.insereAparelho();
        anterior = banco.insereCupom();
        seguinte = banco.insereCupom();
        fim.id = anterior;
        fim.sessao = 111;
        fim.resultado.numero = 7;
        fim.resultado.serie = 900004019;
        fim.resultado.sessao = 111;
        fim.resultado.retorno = 6000;
        fim.resultado.chave = u"35150708723218000186599000040190000071234567"_s;
        fim.resultado.xml = u"<CFe/>"_s;
        fim.resultado.mensagem = u"Emitido com sucesso"_s;
    }

    // ASSERT_TRUE in a void helper only returns from the helper. The calling test goes on after a
    // failed claim.
    void reservaAnterior()
    {
        ASSERT_TRUE(modulo.fila.reserva(anterior, u"V"_s, u"900004019"_s, 111));
    }
    // The sessions of all claim rows, in the order the table returns them.
    QList<qint32> sessoesEmAndamento()
    {
        QList<qint32> sessoes;
        for (const QVariantMap& r : registros())
            sessoes << r.value(u"NUMERO_SESSAO"_s).toInt();
        return sessoes;
    }

    qint32 anterior = 0;
    qint32 seguinte = 0;
    TFimDoCupom fim;
};

TEST_F(FimEReserva, TheEndAndTheNextClaimAreWrittenTogether)
{
    reservaAnterior();

    // The end of anterior's claim (session 111) and the claim of seguinte (session 222) on the
    // same device are made in one call.
    const TReserva reserva =
        modulo.fila.finalizaEReserva(fim, seguinte, u"V"_s, u"900004019"_s, 222);

    ASSERT_TRUE(reserva);
    // A successful claim returns the coupon's document, which the call then reads.
    EXPECT_TRUE((*reserva).contains(u"versaoDadosEnt"_s)) << "the claim gives the document";
    EXPECT_EQ(sessoesEmAndamento(), QList<qint32>{222});
    const QVariantMap linha = banco.cupom(anterior);
    EXPECT_EQ(linha.value(u"STATUS_CUPOM"_s), u"F"_s);
    EXPECT_EQ(linha.value(u"CHAVE"_s), fim.resultado.chave);
    EXPECT_EQ(banco.cupom(seguinte).value(u"STATUS_PROCESSAMENTO"_s), u"A"_s);
}

TEST_F(FimEReserva, AClaimThatFindsNothingToSendLeavesTheEndWritten)
{
    // The next sale is marked processed behind the claim's back, so the claim finds it no longer
    // waiting.
    reservaAnterior();
    // Another monitor ended the next sale meanwhile.
    banco.executa(u"UPDATE TB_CUPOM SET STATUS_PROCESSAMENTO = 'P' WHERE ID = %1"_s.arg(seguinte));

    const TReserva reserva =
        modulo.fila.finalizaEReserva(fim, seguinte, u"V"_s, u"900004019"_s, 222);

    // The claim reports NaoAguarda, but the end of anterior is still committed: the row is 'F' and
    // no claim remains.
    EXPECT_EQ(reserva.situacao, TReserva::TSituacao::NaoAguarda);
    EXPECT_TRUE(registros().isEmpty());
    EXPECT_EQ(banco.cupom(anterior).value(u"STATUS_CUPOM"_s), u"F"_s);
}

TEST_F(FimEReserva, AnEndTheServerRefusesWritesNeitherTheEndNorTheClaim)
{
    reservaAnterior();
    // A 61-character key makes the server refuse the update, and the refusal surfaces as
    // EValorRecusado.
    fim.resultado.chave = QString(61, u'9'); // longer than the column

    EXPECT_THROW(modulo.fila.finalizaEReserva(fim, seguinte, u"V"_s, u"900004019"_s, 222),
                 EValorRecusado);

    EXPECT_EQ(sessoesEmAndamento(), QList<qint32>{111}) << "the claims changed";
    // Both rows are still waiting and the claim with 111 remains, so nothing of the end or of the
    // new claim was kept.
    EXPECT_EQ(banco.cupom(anterior).value(u"STATUS_PROCESSAMENTO"_s), u"A"_s);
    EXPECT_EQ(banco.cupom(seguinte).value(u"STATUS_PROCESSAMENTO"_s), u"A"_s);
}

} // namespace
