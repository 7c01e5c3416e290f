// Changes to a waiting row that no claim holds (the attempts rule, a cancellation whose device is
// not registered) are made only while the row still waits and no monitor has claimed it: a
// monitor whose queue is out of date never writes over another monitor's claim or result.
#include "ComBanco.h"
#include "data/ChavesConexao.h"
#include "data/Comando.h"
#include "data/MudancaNaEspera.h"
#include "support/Espera.h"

#include <functional>
#include <thread>

using namespace Qt::StringLiterals;

namespace
{

// The key written as the authorised result wherever a test needs a full authorisation.
const QString kChave = u"35150708723218000186599000040190000071234567"_s;

// What the other monitor has done to the row before this one changes it.
struct CasoOutroMonitor {
    const char* nome;
    std::function<void(Tdm& aOutro, qint32 aId)> faz;
    bool escrito;
};

// Lets gtest print a case by its name instead of by its raw bytes.
void PrintTo(const CasoOutroMonitor& aCaso, std::ostream* aSaida)
{
    *aSaida << aCaso.nome;
}

// A full authorisation with session 111, the session each case below claims with, so that finaliza
// finds the claim.
TResultadoCupom autorizacao()
{
    TResultadoCupom r;
    r.numero = 7;
    r.serie = 900004019;
    r.sessao = 111;
    r.retorno = 6000;
    r.chave = kChave;
    r.xml = u"<CFe/>"_s;
    r.mensagem = u"Emitido com sucesso"_s;
    return r;
}

// Raises the count and gives the row up, as the attempts rule does on its third pass.
TMudancaNaEspera desiste(const TCupomEmEspera&)
{
    // The three values are the increase to TENTATIVAS, the new STATUS_CUPOM and the MENSAGEM. The
    // test shows they turn 2 attempts into 3, set 'E' and that message, and end the row as 'P'.
    return {1, u"E"_s, u"QTDE DE TENTATIVAS ATINGIDAS"_s};
}

class CuponsEmEspera : public ComBanco, public ::testing::WithParamInterface<CasoOutroMonitor>
{
protected:
    CuponsEmEspera()
    {
        modulo.DataModuleCreate();
        outro.DataModuleCreate();
    }

    Tdm outro{OutroMonitor::identidade(u"outro"_s)};
};

TEST_P(CuponsEmEspera, AChangeIsWrittenOnlyWhileTheRowWaitsUnclaimed)
{
    CupomDeTeste linha;
    // Starting at 2 attempts, the change's +1 gives the 3 that is checked below.
    linha.tentativas = 2;
    const qint32 id = banco.insereCupom(linha);
    GetParam().faz(outro, id);
    // The snapshot is taken after outro's steps, so an unwritten change must leave the row exactly
    // as outro left it.
    const QVariantMap antes = banco.cupom(id);

    // The return value says whether the change was written. It must match what the row's state
    // allows.
    const bool escrito = modulo.doMudaCupomEmEspera(id, desiste);

    EXPECT_EQ(escrito, GetParam().escrito);
    const QVariantMap depois = banco.cupom(id);
    if (!GetParam().escrito) {
        EXPECT_EQ(depois, antes);
        return;
    }
    EXPECT_EQ(depois.value(u"STATUS_PROCESSAMENTO"_s), u"P"_s);
    EXPECT_EQ(depois.value(u"STATUS_CUPOM"_s), u"E"_s);
    EXPECT_EQ(depois.value(u"MENSAGEM"_s), u"QTDE DE TENTATIVAS ATINGIDAS"_s);
    EXPECT_EQ(depois.value(u"TENTATIVAS"_s), 3);
}

// Only "Nothing" and "Released" leave the row waiting with no claim. A held claim or an ended row
// blocks the change.
INSTANTIATE_TEST_SUITE_P(
    Casos, CuponsEmEspera,
    ::testing::Values(
        CasoOutroMonitor{"Nothing", [](Tdm&, qint32) {}, true},
        CasoOutroMonitor{"Claimed",
                         [](Tdm& aOutro, qint32 aId) {
                             // A failed ASSERT inside the lambda returns only from the lambda, so
                             // the test body still runs its own checks.
                             ASSERT_TRUE(aOutro.fila.reserva(aId, u"V"_s, u"900004019"_s, 111));
                         },
                         false},
        CasoOutroMonitor{"Authorised",
                         [](Tdm& aOutro, qint32 aId) {
                             ASSERT_TRUE(aOutro.fila.reserva(aId, u"V"_s, u"900004019"_s, 111));
                             aOutro.fila.finaliza(aId, 111, autorizacao(), true);
                         },
                         false},
        CasoOutroMonitor{"Refused",
                         [](Tdm& aOutro, qint32 aId) {
                             ASSERT_TRUE(aOutro.fila.reserva(aId, u"V"_s, u"900004019"_s, 111));
                             aOutro.fila.finalizaComErro(aId, 111, u"[06010] recusada"_s, true);
                         },
                         false},
        CasoOutroMonitor{"Released",
                         [](Tdm& aOutro, qint32 aId) {
                             ASSERT_TRUE(aOutro.fila.reserva(aId, u"V"_s, u"900004019"_s, 111));
                             aOutro.fila.libera(aId, 111);
                         },
                         true}),
    [](const ::testing::TestParamInfo<CasoOutroMonitor>& aInfo) { return aInfo.param.nome; });

class CupomDisputado : public ComBanco
{
protected:
    CupomDisputado() { modulo.DataModuleCreate(); }

    // The attachment the module works through, as the server lists it.
    qint64 anexoDoModulo()
    {
        // CURRENT_CONNECTION runs on the module's own connection. It gives the attachment id that
        // the monitoring tables list for it.
        qint64 anexo = 0;
        modulo.conexao.executa([&](TConexao::Trabalho& t) {
            anexo = TComando(modulo.conexao, u"SELECT CURRENT_CONNECTION FROM RDB$DATABASE"_s)
                        .executaEm(t)
                        .Fields(0)
                        .AsInteger();
        });
        return anexo;
    }

    // Whether that attachment is running a statement at this moment.
    bool emExecucao(qint64 aAnexo)
    {
        // Counts this attachment's statements with MON$STATE 1. The function treats that as a
        // statement running now.
        return banco
                   .consulta(u"SELECT COUNT(*) AS N FROM MON$STATEMENTS WHERE "
                             "MON$ATTACHMENT_ID = :A AND MON$STATE = 1"_s,
                             {{u"A"_s, aAnexo}})
                   .value(0)
                   .value(u"N"_s)
                   .toLongLong() > 0;
    }
};

TEST_F(CupomDisputado, AChangeThatMeetsAClaimBeingWrittenWaitsForItAndThenWritesNothing)
{
    const qint32 id = banco.insereCupom();
    const qint64 anexo = anexoDoModulo();
    // Keeps the other monitor's transaction open, with the lock and the claim row uncommitted,
    // until the main thread calls abre.
    Trava reivindicando;
    // Another monitor's claim, held open with the row locked and its record written.
    std::thread outroMonitor([&] {
        // A connection of its own, configured from the ini, so the claim runs in a separate
        // attachment and transaction.
        TConexao conexao;
        conexao.BeforeConnect = [](TConexao& c) {
            ChavesConexao::configuraPeloIni(c);
        };
        conexao.executa([&](TConexao::Trabalho& t) {
            // WITH LOCK holds the coupon row, and the claim row is inserted in the same still-open
            // transaction.
            TComando(conexao, u"SELECT ID FROM TB_CUPOM WHERE ID = :ID WITH LOCK"_s)
                .inteiro(u"ID"_s, id)
                .executaEm(t);
            TComando(conexao, u"INSERT INTO TB_CUPOM_EM_ANDAMENTO (ID_CUPOM, TIPO_CUPOM, "
                              "NUMERO_SERIE, NUMERO_SESSAO, CONEXAO) VALUES (:ID, 'V', "
                              "'900004019', 111, CURRENT_CONNECTION)"_s)
                .inteiro(u"ID"_s, id)
                .executaEm(t);
            reivindicando.chegaEAguarda();
        });
    });
    // The change is started only after the lock and the insert are in place. Otherwise it could
    // run before the competing claim exists.
    ASSERT_TRUE(reivindicando.aguardaChegadas(1));

    // Set to true so that a change that never returned cannot pass the EXPECT_FALSE below.
    bool escrito = true;
    std::thread esteMonitor([&] { escrito = modulo.doMudaCupomEmEspera(id, desiste); });
    // Polls until the module's attachment is running a statement, which shows it is blocked on the
    // locked row. Only then is the lock let go. abre runs even on a timeout, so both threads can
    // join.
    const bool esperou = esperaAte([&] { return emExecucao(anexo); });
    reivindicando.abre();
    outroMonitor.join();
    esteMonitor.join();

    EXPECT_TRUE(esperou) << "the change did not wait for the locked row";
    // After waiting, the change sees the claim and writes nothing. TENTATIVAS stays null, and the
    // other monitor's claim row is there.
    EXPECT_FALSE(escrito);
    const QVariantMap linha = banco.cupom(id);
    EXPECT_EQ(linha.value(u"STATUS_PROCESSAMENTO"_s), u"A"_s);
    EXPECT_TRUE(linha.value(u"TENTATIVAS"_s).isNull());
    EXPECT_EQ(banco.consulta(u"SELECT * FROM TB_CUPOM_EM_ANDAMENTO"_s).size(), 1);
}

class ReservaSemEnvio : public ComBanco
{
protected:
    ReservaSemEnvio() { modulo.DataModuleCreate(); }

    qint64 reivindicacoes()
    {
        // Counts the claim rows of every monitor. Tests use it to check that a refused or ended
        // claim left none.
        return banco.consulta(u"SELECT COUNT(*) AS N FROM TB_CUPOM_EM_ANDAMENTO"_s)
            .first()
            .value(u"N"_s)
            .toLongLong();
    }
};

TEST_F(ReservaSemEnvio, TheClaimEndsARowThatAlreadyHoldsAnAuthorisedKeyInsteadOfSendingIt)
{
    const qint32 id = banco.insereCupom();
    // The row gets a full authorisation while STATUS_PROCESSAMENTO stays 'A', as if it had been
    // put back in the queue after it was authorised.
    banco.executa(u"UPDATE TB_CUPOM SET CHAVE = :CHAVE, XML_AUTORIZADO = '<CFe/>', "
                  "NUMERO_CUPOM = 7, TENTATIVAS = 1, CODIGO_RETORNO = 6000 WHERE ID = :ID"_s,
                  {{u"CHAVE"_s, kChave}, {u"ID"_s, id}});
    // A point of sale may write the sale's key into a new cancellation: that alone is no sign.
    CupomDeTeste cancelamento;
    cancelamento.tipo = u"C"_s;
    const qint32 novo = banco.insereCupom(cancelamento);
    banco.executa(u"UPDATE TB_CUPOM SET CHAVE = :CHAVE WHERE ID = :ID"_s,
                  {{u"CHAVE"_s, kChave}, {u"ID"_s, novo}});

    // The claim ends the row instead of sending it. It returns Encerrado with no document, keeps
    // the authorised values, and writes the message with the key.
    const TReserva reserva = modulo.fila.reserva(id, u"V"_s, u"900004019"_s, 111);

    EXPECT_EQ(reserva.situacao, TReserva::TSituacao::Encerrado);
    EXPECT_TRUE(reserva.documento.isEmpty());
    const QVariantMap linha = banco.cupom(id);
    EXPECT_EQ(linha.value(u"STATUS_PROCESSAMENTO"_s), u"P"_s);
    EXPECT_EQ(linha.value(u"STATUS_CUPOM"_s), u"F"_s);
    EXPECT_EQ(linha.value(u"CHAVE"_s), kChave);
    EXPECT_EQ(linha.value(u"XML_AUTORIZADO"_s), u"<CFe/>"_s);
    EXPECT_EQ(linha.value(u"NUMERO_CUPOM"_s), 7);
    EXPECT_EQ(linha.value(u"TENTATIVAS"_s), 1);
    EXPECT_EQ(
        linha.value(u"MENSAGEM"_s),
        u"CUPOM JÁ AUTORIZADO (CHAVE %1); VOLTOU À FILA E NÃO FOI ENVIADO DE NOVO"_s.arg(kChave));
    EXPECT_EQ(reivindicacoes(), 0);
    // The cancellation that carries the same key is still claimed normally, on another device.
    EXPECT_TRUE(modulo.fila.reserva(novo, u"C"_s, u"900004020"_s, 112));
}

TEST_F(ReservaSemEnvio, TheClaimRefusesADocumentLongerThanADeviceTakesWithoutReadingIt)
{
    CupomDeTeste grande;
    // One character past the limit. The row below is exactly at the limit.
    grande.xml = QString(kTamanhoMaximoDoDocumento + 1, u'x');
    const qint32 id = banco.insereCupom(grande);
    CupomDeTeste noLimite;
    noLimite.xml = QString(kTamanhoMaximoDoDocumento, u'y');
    const qint32 limite = banco.insereCupom(noLimite);

    // The oversized document is refused without being returned. The row ends as 'E' with one
    // attempt and no claim row.
    const TReserva reserva = modulo.fila.reserva(id, u"V"_s, u"900004019"_s, 111);

    EXPECT_EQ(reserva.situacao, TReserva::TSituacao::Encerrado);
    EXPECT_TRUE(reserva.documento.isEmpty());
    const QVariantMap linha = banco.cupom(id);
    EXPECT_EQ(linha.value(u"STATUS_PROCESSAMENTO"_s), u"P"_s);
    EXPECT_EQ(linha.value(u"STATUS_CUPOM"_s), u"E"_s);
    EXPECT_EQ(linha.value(u"TENTATIVAS"_s), 1);
    // Each 'x' is one byte in UTF-8, so the byte count in the message is one more than
    // kTamanhoMaximoDoDocumento.
    EXPECT_TRUE(linha.value(u"MENSAGEM"_s).toString().startsWith(u"DOCUMENTO COM 1536001 BYTES"_s));
    EXPECT_EQ(reivindicacoes(), 0);

    const TReserva aceita = modulo.fila.reserva(limite, u"V"_s, u"900004019"_s, 112);
    EXPECT_TRUE(aceita);
    // A document exactly at the limit is claimed and comes back whole.
    EXPECT_EQ(aceita.documento.size(), kTamanhoMaximoDoDocumento);
}

TEST_F(ReservaSemEnvio, ACouponOnWhichTheDevicesLibraryCrashedTwiceIsNotClaimedForIt)
{
    const qint32 id = banco.insereCupom();
    // The first crash is counted for this device and coupon but does not yet block the claim.
    modulo.doContaFalhaDoAparelho(u"900004019"_s, id);
    EXPECT_TRUE(modulo.fila.reserva(id, u"V"_s, u"900004019"_s, 111))
        << "one crash does not block the coupon";
    modulo.fila.libera(id, 111);
    modulo.doContaFalhaDoAparelho(u"900004019"_s, id);

    const TReserva reserva = modulo.fila.reserva(id, u"V"_s, u"900004019"_s, 112);

    // After a second crash the claim is refused as Bloqueado, with the count of 2 and no claim
    // row. The block holds only on this device.
    EXPECT_EQ(reserva.situacao, TReserva::TSituacao::Bloqueado);
    EXPECT_EQ(reserva.falhas, 2);
    EXPECT_EQ(reivindicacoes(), 0);
    EXPECT_TRUE(modulo.fila.reserva(id, u"V"_s, u"900004020"_s, 113)) << "another device";
    modulo.fila.libera(id, 113);
    // Clearing the device's crash counts lets the coupon be claimed there again.
    modulo.doEsqueceFalhasDoAparelho(u"900004019"_s);
    EXPECT_TRUE(modulo.fila.reserva(id, u"V"_s, u"900004019"_s, 114))
        << "the operator verified the device";
}

TEST_F(ReservaSemEnvio, AQuarantineDoublesAfterEachFailureInARowAndEndsWithAnAnswer)
{
    // A first failure gives 30 seconds. The remaining time is checked in (25, 30] to allow for the
    // time the call takes, and the reason comes back through the pointer.
    EXPECT_EQ(modulo.doQuarentenaDoAparelho(u"900004019"_s, u"caiu"_s), 30);
    QString motivo;
    const qint32 restante = modulo.doQuarentenaRestante(u"900004019"_s, &motivo);
    EXPECT_GT(restante, 25);
    EXPECT_LE(restante, 30);
    EXPECT_EQ(motivo, u"caiu"_s);
    // A failure during quarantine neither doubles nor restarts it.
    EXPECT_LE(modulo.doQuarentenaDoAparelho(u"900004019"_s, u"de novo"_s), 30)
        << "a failure seen while set aside keeps the current quarantine";
    EXPECT_EQ(modulo.doQuarentenaRestante(u"900004020"_s), 0);

    // Moves the end of every quarantine one second into the past, so the next failure counts as
    // the next one in a row.
    const auto expira = [&] {
        banco.executa(u"UPDATE TB_QUARENTENA_APARELHO SET ATE = DATEADD(-1 SECOND TO "
                      "CURRENT_TIMESTAMP)"_s);
    };
    // Each failure in a row doubles the quarantine: 30, 60, 120, 240, 480. Doubling 480 would give
    // 960, which is over the cap, so it stays at 600.
    for (const qint32 esperado : {60, 120, 240, 480, 600, 600}) {
        expira();
        EXPECT_EQ(modulo.doQuarentenaRestante(u"900004019"_s), 0);
        EXPECT_EQ(modulo.doQuarentenaDoAparelho(u"900004019"_s, u"caiu"_s), esperado);
    }

    // A fiscal call that the device answered starts the count afresh.
    const qint32 id = banco.insereCupom();
    ASSERT_TRUE(modulo.fila.reserva(id, u"V"_s, u"900004019"_s, 111));
    modulo.fila.finaliza(id, 111, autorizacao(), true);
    EXPECT_EQ(modulo.doQuarentenaRestante(u"900004019"_s), 0);
    // After the answered call, the next failure starts again at 30.
    EXPECT_EQ(modulo.doQuarentenaDoAparelho(u"900004019"_s, u"caiu"_s), 30);
}

TEST_F(ReservaSemEnvio, AnAuthorisationTheRowCannotTakeWholeEndsFinishedWithWhatFits)
{
    const qint32 id = banco.insereCupom();
    ASSERT_TRUE(modulo.fila.reserva(id, u"V"_s, u"900004019"_s, 111));
    TResultadoCupom r = autorizacao();
    // A 70-character key cannot fit in CHAVE. A number of 0 is treated as unknown, so NUMERO_CUPOM
    // is left out as well.
    r.chave = QString(70, u'9'); // longer than CHAVE takes
    r.numero = 0;                // not known

    // Returns the columns it could not write, in column order. The given message is written with
    // "; não gravado: " and that list after it.
    const QStringList naoGravados = modulo.fila.finalizaEmPartes(id, 111, r, true, u"Autorizado"_s);

    EXPECT_EQ(naoGravados, (QStringList{u"CHAVE"_s, u"NUMERO_CUPOM"_s}));
    const QVariantMap linha = banco.cupom(id);
    EXPECT_EQ(linha.value(u"STATUS_PROCESSAMENTO"_s), u"P"_s);
    EXPECT_EQ(linha.value(u"STATUS_CUPOM"_s), u"F"_s);
    EXPECT_EQ(linha.value(u"XML_AUTORIZADO"_s), r.xml);
    EXPECT_EQ(linha.value(u"NUMERO_SESSAO"_s), 111);
    // Only the columns that did not fit stay null. The row is still ended as 'F' with one attempt,
    // and its claim is removed.
    EXPECT_TRUE(linha.value(u"CHAVE"_s).isNull());
    EXPECT_EQ(linha.value(u"MENSAGEM"_s), u"Autorizado; não gravado: CHAVE, NUMERO_CUPOM"_s);
    EXPECT_EQ(linha.value(u"TENTATIVAS"_s), 1);
    EXPECT_EQ(reivindicacoes(), 0);
}

} // namespace
