/*
 * Checks the Firebird events posted around TB_CUPOM rows on a real test database. Ouvinte
 * registers interest in one event name through TEventosFb and counts deliveries, while each test
 * changes rows through BancoDeTeste and asks whether an announcement arrives in time. Other tests
 * run the upgrade script twice on a database stripped of a trigger, table or sequence. They check
 * that the script restores what was removed and keeps existing rows, that a TPontoDeVenda picks
 * its event from the trigger it finds, and that a cut attachment is noticed and heard again after
 * re-registering.
 */
#include "data/ChavesConexao.h"
#include "data/EventosFb.h"
#include "support/Ambiente.h"
#include "support/BancoDeTeste.h"
#include "tools/pdv/PontoDeVenda.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace
{

// Interest in one event on the test's database, with the deliveries counted as they come from
// the client library's thread.
class Ouvinte
{
public:
    // The count is the only state the callback touches. It is guarded by m_trava because anuncia
    // reads it from the test thread.
    explicit Ouvinte(const QByteArray& aNome)
        : m_eventos({aNome}, [this] {
            {
                std::lock_guard travado(m_trava);
                ++m_entregas;
            }
            m_chegou.notify_all();
        })
    {
        // Configures the connection from the INI before it connects.
        m_eventos.conexao().BeforeConnect = [](TConexao& c) {
            ChavesConexao::configuraPeloIni(c);
        };
        // Interest is registered in the constructor, so an event posted after construction can be
        // delivered.
        m_eventos.registra();
    }

    // Whether an announcement comes within the time: deliveries are taken and the interest
    // renewed until one of them carries a risen count.
    bool anuncia(milliseconds aPrazo)
    {
        const auto fim = steady_clock::now() + aPrazo;
        for (;;) {
            std::unique_lock travado(m_trava);
            // Returns false only when the deadline passes with no delivery newer than the last one
            // seen.
            if (!m_chegou.wait_until(travado, fim, [this] { return m_entregas > m_vistas; }))
                return false;
            m_vistas = m_entregas;
            // The lock is released before renova, so a delivery arriving during the renewal can
            // take the lock and be counted.
            travado.unlock();
            if (m_eventos.renova())
                return true;
        }
    }

    TEventosFb& eventos() { return m_eventos; }

private:
    std::mutex m_trava;
    std::condition_variable m_chegou;
    int m_entregas = 0;
    int m_vistas = 0;
    TEventosFb m_eventos;
};

// Upper bound for an announcement that must come; a failing test waits this long.
constexpr milliseconds kChega{10000};
// Long enough for a commit's announcement to arrive from the local server.
constexpr milliseconds kNaoChega{700};

class AvisosDaFilaTest : public ::testing::Test
{
public:
    qint32 insere(const QString& aStatus)
    {
        CupomDeTeste cupom;
        cupom.status = aStatus;
        // Only the status is set; the other columns take CupomDeTeste's values.
        return banco.insereCupom(cupom);
    }

    void mudaStatus(qint32 aId, const QString& aStatus)
    {
        banco.executa(u"UPDATE TB_CUPOM SET STATUS_PROCESSAMENTO = :S WHERE ID = :ID"_s,
                      {{u"S"_s, aStatus}, {u"ID"_s, aId}});
    }

    // Runs the upgrade script on the database twice: the second run must change nothing.
    void atualizaDuasVezes()
    {
        for (int vez = 1; vez <= 2; ++vez) {
            SCOPED_TRACE(vez);
            QByteArray saida;
            // The script's output is shown only on failure, and the trace tells which run failed.
            EXPECT_EQ(banco.atualizaComScript(&saida), 0) << saida.toStdString();
        }
    }

    DiretorioDeTrabalho diretorio;
    BancoDeTeste banco;
};

struct Mudanca {
    const char* nome;
    std::function<void(AvisosDaFilaTest&, qint32 aEspera)> faz;
    bool fila;
    bool processado;
};

TEST_F(AvisosDaFilaTest, EachChangeOfARowAnnouncesWhatItMeansToTheServerAndThePointOfSale)
{
    // The waiting row that every update case changes. The listeners are created after it, so its
    // insert is not announced to them.
    const qint32 espera = insere(u"A"_s);
    Ouvinte fila("VORANTIS_FILA");
    Ouvinte processado("VORANTIS_PROCESSADO");
    // Cases run in order on the same row: it is finished in the third, gets its message while
    // already finished in the fourth, and is put back in the queue in the fifth. Only a change to
    // waiting, by insert or by update, announces the queue. Only the change to finished announces
    // processing.
    const QList<Mudanca> casos{
        {"a sale is inserted waiting", [](AvisosDaFilaTest& t, qint32) { t.insere(u"A"_s); }, true,
         false},
        {"the server counts an attempt on a waiting row",
         [](AvisosDaFilaTest& t, qint32 aId) {
             t.banco.executa(u"UPDATE TB_CUPOM SET TENTATIVAS = COALESCE(TENTATIVAS, 0) + 1 "
                             "WHERE ID = :ID"_s,
                             {{u"ID"_s, aId}});
         },
         false, false},
        {"the server finishes the row",
         [](AvisosDaFilaTest& t, qint32 aId) { t.mudaStatus(aId, u"P"_s); }, false, true},
        {"the server writes the message of a finished row",
         [](AvisosDaFilaTest& t, qint32 aId) {
             t.banco.executa(u"UPDATE TB_CUPOM SET MENSAGEM = 'x' WHERE ID = :ID"_s,
                             {{u"ID"_s, aId}});
         },
         false, false},
        {"the point of sale puts the row back in the queue",
         [](AvisosDaFilaTest& t, qint32 aId) { t.mudaStatus(aId, u"A"_s); }, true, false},
        {"a finished row is inserted (history)",
         [](AvisosDaFilaTest& t, qint32) { t.insere(u"P"_s); }, false, false},
    };
    for (const Mudanca& caso : casos) {
        SCOPED_TRACE(caso.nome);
        caso.faz(*this, espera);
        // Each listener is asked every time, with the short wait where nothing may come. A stray
        // announcement therefore fails its own case instead of being taken by the next.
        EXPECT_EQ(fila.anuncia(caso.fila ? kChega : kNaoChega), caso.fila);
        EXPECT_EQ(processado.anuncia(caso.processado ? kChega : kNaoChega), caso.processado);
    }
}

TEST_F(AvisosDaFilaTest, TheUpgradeScriptAddsTheTriggerToAnOldDatabaseAndKeepsItsRows)
{
    // Without the trigger, the database looks like one created before it.
    banco.executa(u"DROP TRIGGER TR_TB_CUPOM_AVISO"_s);
    const qint32 antiga = insere(u"P"_s);
    {
        Ouvinte fila("VORANTIS_FILA");
        insere(u"A"_s);
        // The listener's scope ends here, so the one after the upgrade registers afresh.
        EXPECT_FALSE(fila.anuncia(kNaoChega)) << "a database without the trigger is silent";
    }

    atualizaDuasVezes();

    // Both rows survive, the finished one with its status, and after two runs exactly one trigger
    // sits on TB_CUPOM.
    EXPECT_EQ(banco.consulta(u"SELECT COUNT(*) AS N FROM TB_CUPOM"_s).first().value(u"N"_s), 2);
    EXPECT_EQ(banco.cupom(antiga).value(u"STATUS_PROCESSAMENTO"_s), u"P"_s);
    EXPECT_EQ(banco
                  .consulta(u"SELECT COUNT(*) AS N FROM RDB$TRIGGERS WHERE "
                            "RDB$RELATION_NAME = 'TB_CUPOM'"_s)
                  .first()
                  .value(u"N"_s),
              1);
    Ouvinte fila("VORANTIS_FILA");
    // A point of sale attached after the upgrade: an attachment that was already open may go on
    // with the table's triggers as it last read them for a while.
    banco.isql(u"INSERT INTO TB_CUPOM (TIPO_CUPOM, STATUS_PROCESSAMENTO, XML_ENVIADO) VALUES "
               "('V', 'A', '<CFe/>');\nCOMMIT;\n"_s);
    EXPECT_TRUE(fila.anuncia(kChega));
}

// Each station hears of its own rows only; the generic announcement goes on for every row.
TEST_F(AvisosDaFilaTest, AFinishedRowAnnouncesItselfToItsOwnStation)
{
    CupomDeTeste cupom;
    cupom.numeroCaixa = 7;
    const qint32 doSete = banco.insereCupom(cupom);
    // An empty QVariant stores a row with no station number.
    cupom.numeroCaixa = QVariant();
    const qint32 semCaixa = banco.insereCupom(cupom);
    Ouvinte sete("VORANTIS_PROCESSADO_7");
    Ouvinte oito("VORANTIS_PROCESSADO_8");
    Ouvinte todos("VORANTIS_PROCESSADO");

    mudaStatus(doSete, u"P"_s);
    EXPECT_TRUE(sete.anuncia(kChega));
    EXPECT_TRUE(todos.anuncia(kChega));
    // The other station hears nothing within the short wait.
    EXPECT_FALSE(oito.anuncia(kNaoChega));

    mudaStatus(semCaixa, u"P"_s);
    EXPECT_TRUE(todos.anuncia(kChega)) << "a row without a station is finished all the same";
    // The row with no station announces nothing to station 7.
    EXPECT_FALSE(sete.anuncia(kNaoChega));
}

// A till listens for its own station's announcement where the database posts one, for the
// generic one where its trigger is older, and reads its row at intervals where there is none;
// whichever it hears, it gets its result once the row is finished.
TEST_F(AvisosDaFilaTest, ATillListensForTheMostPreciseAnnouncementTheDatabaseMakes)
{
    const struct {
        const char* nome;
        QString gatilho; // what replaces the trigger; empty: as the schema makes it
        QByteArray aviso;
    } casos[] = {
        {"the schema's trigger", QString(), "VORANTIS_PROCESSADO_7"},
        {"an older trigger",
         u"CREATE OR ALTER TRIGGER TR_TB_CUPOM_AVISO FOR TB_CUPOM ACTIVE AFTER INSERT OR UPDATE "
         "POSITION 0 AS BEGIN IF (UPDATING AND NEW.STATUS_PROCESSAMENTO = 'P') THEN POST_EVENT "
         "'VORANTIS_PROCESSADO'; END^"_s,
         "VORANTIS_PROCESSADO"},
        {"no trigger", u"DROP TRIGGER TR_TB_CUPOM_AVISO^"_s, QByteArray()},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The cases build on each other: the second replaces the trigger and the third drops it,
        // so their order matters. SET TERM lets isql take the semicolons inside the trigger body,
        // with statements ending at ^.
        if (!caso.gatilho.isEmpty())
            banco.isql(u"SET TERM ^ ;\n"_s + caso.gatilho + u"\nSET TERM ; ^\nCOMMIT;\n"_s);
        TPontoDeVenda caixa(7);
        caixa.conecta();
        // What the till listens for: its station's event, the generic one, or an empty name where
        // no trigger exists.
        EXPECT_EQ(caixa.aviso(), caso.aviso);
        TPedido pedido;
        pedido.tipo = u"V"_s;
        pedido.caixa = 7;
        pedido.venda = QString::fromLatin1(caso.nome);
        pedido.documento = u"<CFe/>"_s;
        const qint32 id = caixa.insere(pedido);
        mudaStatus(id, u"P"_s);
        // The till must get an answer within ten seconds, whichever way it learns of the change.
        const auto resultado = caixa.aguarda(id, std::chrono::seconds(10));
        EXPECT_TRUE(resultado.has_value());
    }
}

// A database whose trigger predates the stations' announcements gets them from the upgrade.
TEST_F(AvisosDaFilaTest, TheUpgradeScriptTeachesAnOlderTriggerTheStationsAnnouncements)
{
    // This older trigger already announces the generic event on finishing; only the per-station
    // one is missing.
    banco.isql(u"SET TERM ^ ;\nCREATE OR ALTER TRIGGER TR_TB_CUPOM_AVISO FOR TB_CUPOM ACTIVE "
               "AFTER INSERT OR UPDATE POSITION 0 AS BEGIN IF (UPDATING AND "
               "NEW.STATUS_PROCESSAMENTO = 'P' AND OLD.STATUS_PROCESSAMENTO IS DISTINCT FROM 'P') "
               "THEN POST_EVENT 'VORANTIS_PROCESSADO'; END^\nSET TERM ; ^\nCOMMIT;\n"_s);
    CupomDeTeste cupom;
    cupom.numeroCaixa = 3;
    const qint32 id = banco.insereCupom(cupom);

    atualizaDuasVezes();

    Ouvinte tres("VORANTIS_PROCESSADO_3");
    Ouvinte todos("VORANTIS_PROCESSADO");
    // Changed on an attachment opened after the upgrade, as a monitor's next pass prepares it.
    banco.isql(
        u"UPDATE TB_CUPOM SET STATUS_PROCESSAMENTO = 'P' WHERE ID = %1;\nCOMMIT;\n"_s.arg(id));
    EXPECT_TRUE(tres.anuncia(kChega));
    EXPECT_TRUE(todos.anuncia(kChega));
}

TEST_F(AvisosDaFilaTest, TheUpgradeScriptAddsTheCrashCountsAndTheQuarantineToAnOldDatabase)
{
    // Both tables are dropped, so the upgrade must create them again.
    banco.executa(u"DROP TABLE TB_FALHA_APARELHO"_s);
    banco.executa(u"DROP TABLE TB_QUARENTENA_APARELHO"_s);
    const qint32 antiga = insere(u"P"_s);

    atualizaDuasVezes();

    EXPECT_EQ(banco.cupom(antiga).value(u"STATUS_PROCESSAMENTO"_s), u"P"_s);
    for (const QString& tabela : {u"TB_FALHA_APARELHO"_s, u"TB_QUARENTENA_APARELHO"_s})
        EXPECT_EQ(banco
                      .consulta(u"SELECT COUNT(*) AS N FROM RDB$RELATIONS WHERE "
                                "RDB$RELATION_NAME = :T"_s,
                                {{u"T"_s, tabela}})
                      .first()
                      .value(u"N"_s),
                  1)
            << tabela.toStdString();
    // These inserts succeed only if the recreated tables have these columns.
    banco.executa(u"INSERT INTO TB_FALHA_APARELHO (NUMERO_SERIE, ID_CUPOM, FALHAS) VALUES "
                  "('900004019', 1, 1)"_s);
    banco.executa(u"INSERT INTO TB_QUARENTENA_APARELHO (NUMERO_SERIE, VEZES, ATE) VALUES "
                  "('900004019', 1, CURRENT_TIMESTAMP)"_s);
}

TEST_F(AvisosDaFilaTest, TheUpgradeScriptAddsTheDevicesRecentSessionsFromTheRowsTheyEnded)
{
    banco.executa(u"DROP TABLE TB_SESSAO_APARELHO"_s);
    banco.executa(u"DROP SEQUENCE GEN_SESSAO_APARELHO"_s);
    // Registers the device the sessions are expected for; the other serial in the rows stays
    // unregistered.
    banco.insereAparelho();
    // Rows in insertion order: two finished, one waiting, one finished row of another device, and
    // one more finished.
    const struct {
        const char* status;
        qint64 serie;
        qint32 sessao;
    } linhas[] = {
        {"P", 900004019, 11}, {"P", 900004019, 12}, {"A", 900004019, 13},
        {"P", 900004020, 21}, {"P", 900004019, 14},
    };
    for (const auto& linha : linhas) {
        const qint32 id = insere(QString::fromLatin1(linha.status));
        banco.executa(u"UPDATE TB_CUPOM SET NUMERO_SERIE_SAT = :SERIE, NUMERO_SESSAO = :SESSAO "
                      "WHERE ID = :ID"_s,
                      {{u"SERIE"_s, linha.serie}, {u"SESSAO"_s, linha.sessao}, {u"ID"_s, id}});
    }

    atualizaDuasVezes();

    QList<qint32> sessoes;
    for (const QVariantMap& linha :
         banco.consulta(u"SELECT NUMERO_SESSAO FROM TB_SESSAO_APARELHO WHERE NUMERO_SERIE = "
                        "'900004019' ORDER BY ORDEM"_s))
        sessoes << linha.value(u"NUMERO_SESSAO"_s).toInt();
    // The waiting row's session 13 is left out, so only finished rows make sessions.
    EXPECT_EQ(sessoes, (QList<qint32>{11, 12, 14}))
        << "the registered device's ended rows, oldest first";
    EXPECT_EQ(
        banco.consulta(u"SELECT COUNT(*) AS N FROM TB_SESSAO_APARELHO"_s).first().value(u"N"_s), 3)
        << "an unregistered device gets none";
}

TEST_F(AvisosDaFilaTest, ALostAttachmentIsNoticedAndANewRegistrationHearsAgain)
{
    Ouvinte fila("VORANTIS_FILA");
    // Cuts every other attachment to this database, the listener's among them.
    banco.executa(u"DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"_s);

    bool notou = false;
    try {
        // verifica throws EVorantis once the attachment is gone, and the catch records that.
        fila.eventos().verifica();
    } catch (const EVorantis&) {
        notou = true;
    }
    ASSERT_TRUE(notou);
    // The failure also drops the registration, so registra must be called again.
    EXPECT_FALSE(fila.eventos().registrado());

    fila.eventos().registra();
    insere(u"A"_s);
    // A fresh insert after re-registering proves delivery has resumed.
    EXPECT_TRUE(fila.anuncia(kChega));
}

} // namespace
