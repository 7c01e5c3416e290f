/*
 * Exercises the outcomes feed at /v1/desfechos over a real socket. Each test seeds TB_CUPOM
 * through the fixture's database helpers, calls inicia(), then reads the feed with the reading
 * token. The tests check which rows the list holds and in what order, and the newest id it
 * reports. They also check the `lista` signature, and how a long poll (`depois` plus `esperar`)
 * ends early when a row starts waiting, a row ends, or the list changes. Long polls run on a
 * std::thread so the test can change the database while the request is held open.
 */
#include "ServicoHttp.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>
#include <thread>

using namespace Qt::StringLiterals;

namespace
{

// Waiting rows carry the attempts count that the monitor never gives up, so that only the test
// ends them, unless a test registers a device.
class DesfechosHttp : public ServicoHttp
{
protected:
    // Reads the feed with the reading token. The query string is appended as given, so callers
    // pass it with its leading "?".
    RespostaHttp le(const QByteArray& aConsulta = {}, int aLimiteMs = 30000)
    {
        return cliente->pede("GET", "/v1/desfechos" + aConsulta, comToken(kTokenLeitura), {},
                             aLimiteMs);
    }

    // Inserts a waiting coupon with three attempts.
    qint32 emEspera()
    {
        CupomDeTeste cupom;
        cupom.tentativas = 3;
        return banco.insereCupom(cupom);
    }

    // Inserts a row already processed ('P') with the given sale number. Its other columns stay at
    // the CupomDeTeste defaults, which the list test expects to come back as null.
    qint32 processado(const QString& aVenda = u"1"_s)
    {
        CupomDeTeste cupom;
        cupom.status = u"P"_s;
        cupom.nVenda = aVenda;
        return banco.insereCupom(cupom);
    }

    // Ends a coupon as the monitor would: processed, coupon status 'F' and an authorisation
    // message. The tests use it to make a waiting row appear in the list while a request is held
    // open.
    void termina(qint32 aId)
    {
        banco.executa(u"UPDATE TB_CUPOM SET STATUS_PROCESSAMENTO = 'P', STATUS_CUPOM = 'F', "
                      "MENSAGEM = 'Autorizado o uso do CF-e' WHERE ID = :ID"_s,
                      {{u"ID"_s, aId}});
    }

    // Returns the ids of the `desfechos` array in the order the response gives them. A missing
    // array yields an empty list.
    static QList<qint32> ids(const RespostaHttp& aResposta)
    {
        QList<qint32> lista;
        for (const auto& desfecho : aResposta.json().value(u"desfechos"_s).toArray())
            lista.append(desfecho.toObject().value(u"id"_s).toInt());
        return lista;
    }

    // Takes the first outcome with first(), so callers only use it once the array is known not to
    // be empty.
    static QJsonObject primeiro(const RespostaHttp& aResposta)
    {
        return aResposta.json().value(u"desfechos"_s).toArray().first().toObject();
    }

    static qint32 ultimo(const RespostaHttp& aResposta)
    {
        return aResposta.json().value(u"ultimo_id"_s).toInt();
    }

    // Returns the list signature as bytes, so it can be pasted back into a later query's `lista`
    // parameter.
    static QByteArray lista(const RespostaHttp& aResposta)
    {
        return aResposta.json().value(u"lista"_s).toString().toLatin1();
    }
};

// One row of the routing table: method, path, token (empty for no Authorization header) and the
// expected status.
struct Rota {
    const char* metodo;
    const char* caminho;
    QByteArray token;
    int status;
};

TEST_F(DesfechosHttp, TheOutcomesNeedAReadingTokenAndValidParametersAndThePageNeedsNone)
{
    inicia();
    const QByteArray pdv = kTokenPdv;
    const QByteArray leitura = kTokenLeitura;
    // The rows check, in turn: missing, unknown and PDV tokens; a valid read; the wrong method;
    // then bad parameters. Those are a negative id, a non-number, 2147483648 (one past the qint32
    // range), esperar=61 and a malformed list signature. Last come the tokenless page at "/" and
    // unknown paths.
    const QList<Rota> rotas{
        {"GET", "/v1/desfechos", {}, 401},
        {"GET", "/v1/desfechos", "outro-token", 401},
        {"GET", "/v1/desfechos", pdv, 403},
        {"GET", "/v1/desfechos?depois=0&esperar=0", leitura, 200},
        {"POST", "/v1/desfechos", leitura, 405},
        {"GET", "/v1/desfechos?depois=-1", leitura, 400},
        {"GET", "/v1/desfechos?depois=x", leitura, 400},
        {"GET", "/v1/desfechos?depois=2147483648", leitura, 400},
        {"GET", "/v1/desfechos?depois=1&esperar=61", leitura, 400},
        {"GET", "/v1/desfechos?depois=1&lista=nao-e-uma-lista", leitura, 400},
        {"GET", "/", {}, 200},
        {"POST", "/", {}, 405},
        // The page's route is "/" alone: every other path is still unknown.
        {"GET", "/pagina", {}, 404},
        {"GET", "/v1/", leitura, 404},
    };
    for (const Rota& rota : rotas) {
        SCOPED_TRACE(std::string(rota.metodo) + ' ' + rota.caminho + ' ' +
                     rota.token.toStdString());
        ClienteHttp::Cabecalhos cabecalhos;
        // An empty token sends no header at all, which is how the first row is told apart from the
        // unknown token.
        if (!rota.token.isEmpty())
            cabecalhos = comToken(rota.token);
        // POST rows carry a one-byte body, so their expected 405 comes from the method and not
        // from a missing body.
        const RespostaHttp resposta = cliente->pede(rota.metodo, rota.caminho, cabecalhos,
                                                    rota.metodo == "POST"_ba ? "x"_ba : ""_ba);
        EXPECT_EQ(resposta.status, rota.status) << resposta.corpo.toStdString();
    }
    // The page may run its own inline style and script and ask the front alone.
    const RespostaHttp pagina = cliente->pede("GET", "/");
    // The policy must allow the inline script only by its sha256 hash and let it connect to its
    // own origin. "unsafe-inline" must never appear.
    EXPECT_TRUE(pagina.cabecalho.contains("Content-Type: text/html; charset=utf-8"));
    EXPECT_TRUE(pagina.cabecalho.contains("Content-Security-Policy: default-src 'none'; "
                                          "script-src 'sha256-"));
    EXPECT_TRUE(pagina.cabecalho.contains("; connect-src 'self'; "));
    EXPECT_FALSE(pagina.cabecalho.contains("unsafe-inline"));
    EXPECT_TRUE(pagina.corpo.startsWith("<!DOCTYPE html>"));
    // A PDV token is refused with an error message naming the token kind, not just a bare 403.
    const RespostaHttp recusada = cliente->pede("GET", "/v1/desfechos", comToken(kTokenPdv));
    EXPECT_EQ(recusada.json().value(u"erro"_s).toString(),
              u"o token de pdv não permite esta operação"_s);
}

TEST_F(DesfechosHttp, TheListHoldsTheFiftyNewestProcessedCouponsNewestFirstWithTheirColumns)
{
    QList<qint32> processados;
    qint32 ultimaEspera = 0;
    // Inserts 55 processed rows, V-0 to V-54, and puts a waiting row after i = 5, 25 and 45. The
    // waiting rows interleave ids with the processed ones but must never enter the list.
    for (int i = 0; i < 55; ++i) {
        processados.append(processado(u"V-%1"_s.arg(i)));
        if (i % 20 == 5)
            ultimaEspera = emEspera();
    }
    // A row filled in every column, processed last, so it is the newest outcome and its full JSON
    // shape can be compared.
    const qint32 completo = banco.insereCupom();
    banco.executa(u"UPDATE TB_CUPOM SET STATUS_PROCESSAMENTO = 'P', STATUS_CUPOM = 'E', "
                  "NUMERO_CAIXA = 12, N_VENDA = 'V-900', NUMERO_SERIE_SAT = 900000001, "
                  "NUMERO_CUPOM = 4711, CODIGO_RETORNO = 6010, MENSAGEM = 'Rejeição: "
                  "código de ativação inválido', TIPO_CUPOM = 'C' WHERE ID = :ID"_s,
                  {{u"ID"_s, completo}});
    processados.append(completo);
    // Inserted after every processed row, so it has the highest id. `ultimo_id` must report it
    // even though waiting rows are not listed.
    const qint32 maisNovo = emEspera();
    inicia();

    const RespostaHttp resposta = le();
    ASSERT_EQ(resposta.status, 200) << resposta.corpo.toStdString();
    EXPECT_TRUE(resposta.cabecalho.contains("application/json"));
    // The 56 processed ids reversed, keeping 50: completo, then V-54 down to V-6, so V-0 to V-5
    // fall off.
    const QList<qint32> esperados(processados.rbegin(), processados.rbegin() + 50);
    EXPECT_EQ(ids(resposta), esperados);
    EXPECT_GT(ultimaEspera, 0);
    EXPECT_EQ(ultimo(resposta), maisNovo);
    EXPECT_EQ(primeiro(resposta),
              (QJsonObject{{u"id"_s, completo},
                           {u"tipo"_s, u"C"_s},
                           {u"venda"_s, u"V-900"_s},
                           {u"caixa"_s, 12},
                           {u"status_cupom"_s, u"E"_s},
                           {u"numero_cupom"_s, 4711},
                           {u"numero_serie_sat"_s, u"900000001"_s},
                           {u"codigo_retorno"_s, 6010},
                           {u"mensagem"_s, u"Rejeição: código de ativação inválido"_s},
                           // Ended before the front was there to see it.
                           {u"concluido_em"_s, QJsonValue::Null},
                           {u"latencia_ms"_s, QJsonValue::Null}}));
    // The second entry is V-54, made by processado(). Its unset columns must come back as JSON
    // null rather than be left out.
    const QJsonObject semColunas = resposta.json().value(u"desfechos"_s).toArray().at(1).toObject();
    EXPECT_EQ(semColunas.value(u"venda"_s).toString(), u"V-54"_s);
    EXPECT_TRUE(semColunas.value(u"status_cupom"_s).isNull());
    EXPECT_TRUE(semColunas.value(u"numero_serie_sat"_s).isNull());
}

TEST_F(DesfechosHttp, NothingProcessedIsAnEmptyListAndTheNewestWaitingId)
{
    inicia();
    // With no rows at all, the newest id is 0 and the list is empty.
    const QJsonObject vazia = le().json();
    EXPECT_EQ(vazia.value(u"ultimo_id"_s).toInt(), 0);
    EXPECT_EQ(vazia.value(u"desfechos"_s).toArray(), QJsonArray());
    // A waiting row changes `ultimo_id` but not the list, so the signature must stay the same; the
    // test also checks it is 16 characters long.
    const qint32 id = emEspera();
    const QJsonObject comEspera = le().json();
    EXPECT_EQ(comEspera.value(u"ultimo_id"_s).toInt(), id);
    EXPECT_EQ(comEspera.value(u"desfechos"_s).toArray(), QJsonArray());
    // The same list, the same signature.
    EXPECT_EQ(comEspera.value(u"lista"_s), vazia.value(u"lista"_s));
    EXPECT_EQ(comEspera.value(u"lista"_s).toString().size(), 16);
}

// The front follows the queue from its first request on: a sale that starts waiting afterwards
// ends a wait at once, and its outcome ends the next one, with the time the front saw it end and
// how long it waited.
TEST_F(DesfechosHttp, ALongPollEndsWhenASaleStartsWaitingAndWhenItEndsWithItsTimes)
{
    processado();
    inicia();
    // Starts from the newest id the front already knows, so only rows added afterwards count as
    // newer.
    const qint32 antes = ultimo(le());

    RespostaHttp entrou;
    QElapsedTimer relogio;
    relogio.start();
    std::thread primeira(
        [&] { entrou = le("?depois=" + QByteArray::number(antes) + "&esperar=30", 40000); });
    // Gives the poll time to be held open before the insert, so the early end is what is tested,
    // not an immediate answer.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    QElapsedTimer desdeAEntrada;
    desdeAEntrada.start();
    const qint32 id = emEspera();
    // Both waits must end well inside the 30 s they asked for; 10 s is the bound used for "at
    // once".
    primeira.join();
    EXPECT_EQ(entrou.status, 200);
    EXPECT_EQ(ultimo(entrou), id);
    EXPECT_LT(relogio.elapsed(), 10000);

    RespostaHttp terminou;
    relogio.restart();
    std::thread espera(
        [&] { terminou = le("?depois=" + QByteArray::number(id) + "&esperar=30", 40000); });
    // The metrics read during the 1 s pause must count this held request as the only open wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    // The wait counts among the long polls the metrics give.
    const QByteArray metricas = cliente->pede("GET", "/metrics", comToken(kTokenLeitura)).corpo;
    EXPECT_TRUE(metricas.contains("\nvorantis_http_esperas_abertas 1\n")) << metricas.toStdString();
    // antesDoFim and depoisDoFim bracket termina() and the answer. The reported completion time
    // must fall between them, with 50 ms of slack below.
    const qint64 antesDoFim = QDateTime::currentMSecsSinceEpoch();
    termina(id);
    espera.join();
    const qint64 depoisDoFim = QDateTime::currentMSecsSinceEpoch();
    const qint64 esperou = desdeAEntrada.elapsed();
    ASSERT_EQ(terminou.status, 200) << terminou.corpo.toStdString();
    EXPECT_LT(relogio.elapsed(), 10000);
    EXPECT_EQ(ids(terminou).first(), id);
    const QJsonObject desfecho = primeiro(terminou);
    EXPECT_EQ(desfecho.value(u"status_cupom"_s).toString(), u"F"_s);
    const QDateTime quando =
        QDateTime::fromString(desfecho.value(u"concluido_em"_s).toString(), Qt::ISODateWithMs);
    ASSERT_TRUE(quando.isValid()) << terminou.corpo.toStdString();
    EXPECT_EQ(quando.timeSpec(), Qt::UTC);
    // concluido_em must parse as ISO with milliseconds in UTC and fall inside that window.
    EXPECT_GE(quando.toMSecsSinceEpoch(), antesDoFim - 50);
    EXPECT_LE(quando.toMSecsSinceEpoch(), depoisDoFim);
    // From the front seeing the row wait, after the insert, to its seeing the outcome.
    const qint64 latencia = desfecho.value(u"latencia_ms"_s).toInteger(-1);
    // The row waited at least through the 1000 ms sleep before termina(), so the latency is at
    // least that. It cannot exceed desdeAEntrada, which started before the insert and was read
    // after the answer.
    EXPECT_GE(latencia, 1000) << terminou.corpo.toStdString();
    EXPECT_LE(latencia, esperou);
    // The sale that had ended before the front looked has no times.
    EXPECT_TRUE(terminou.json()
                    .value(u"desfechos"_s)
                    .toArray()
                    .last()
                    .toObject()
                    .value(u"concluido_em"_s)
                    .isNull());
}

TEST_F(DesfechosHttp, AWaitWithNothingNewerRunsToItsTimeAndAnOlderCouponEndingLateEndsIt)
{
    // Three waiting rows with ids lento < maisLento < rapido. Only rapido is ended before
    // inicia(), so the later ones can end out of id order.
    const qint32 lento = emEspera();
    const qint32 maisLento = emEspera();
    const qint32 rapido = emEspera();
    termina(rapido);
    inicia();

    // Something newer than depois: answered at once.
    QElapsedTimer relogio;
    relogio.start();
    // depois is one below rapido, so the processed rapido counts as newer.
    const RespostaHttp atrasado = le("?depois=" + QByteArray::number(rapido - 1) + "&esperar=20");
    EXPECT_LT(relogio.elapsed(), 10000);
    EXPECT_EQ(ids(atrasado), QList<qint32>{rapido});

    // Nothing newer and nothing changing: the wait runs to its time and gives the list as it is.
    const QByteArray depois = "?depois=" + QByteArray::number(rapido);
    relogio.restart();
    // Passing the current signature tells the front the client already has this list. With nothing
    // newer it holds the request for esperar=2 seconds; 1900 ms allows for timer slack.
    const RespostaHttp igual = le(depois + "&lista=" + lista(atrasado) + "&esperar=2");
    EXPECT_GE(relogio.elapsed(), 1900);
    EXPECT_EQ(igual.status, 200);
    EXPECT_EQ(ids(igual), QList<qint32>{rapido});
    EXPECT_EQ(lista(igual), lista(atrasado));

    // An older coupon ends after the newer one while a request waits: it raises no ID, yet the
    // list changed.
    RespostaHttp mudou;
    relogio.restart();
    // Without a signature, a poll at depois=rapido has nothing newer by id. Only the change in the
    // list, when lento ends, can end it.
    std::thread espera([&] { mudou = le(depois + "&esperar=30", 40000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    termina(lento);
    espera.join();
    EXPECT_LT(relogio.elapsed(), 10000);
    // The list is newest id first, so lento follows rapido even though it ended later. ultimo
    // stays rapido because no higher id appeared.
    EXPECT_EQ(ids(mudou), (QList<qint32>{rapido, lento}));
    EXPECT_EQ(ultimo(mudou), rapido);
    EXPECT_NE(lista(mudou), lista(igual));

    // Another ends between two requests: the signature of the list the client has tells.
    termina(maisLento);
    relogio.restart();
    // The signature given is from before maisLento ended. The mismatch answers at once with the
    // three rows in id order.
    const RespostaHttp entre = le(depois + "&lista=" + lista(mudou) + "&esperar=20");
    EXPECT_LT(relogio.elapsed(), 10000);
    EXPECT_EQ(ids(entre), (QList<qint32>{rapido, maisLento, lento}));
}

TEST_F(DesfechosHttp, ASalePostedOverHttpIsTimedFromItsInsertUntilTheDeviceAuthorisesIt)
{
    // Registers a device, so this test's sale is actually sent to it and ends with an outcome.
    registraAparelho(u"900000001"_s, 0, ConfiguracaoEmulador::pronta());
    inicia();
    const qint32 antes = ultimo(le());
    QElapsedTimer relogio;
    relogio.start();
    const RespostaHttp venda = cliente->pede("POST", "/v1/vendas?caixa=3&venda=V-77",
                                             comToken(kTokenPdv), vendaDeAmostra().toUtf8());
    ASSERT_EQ(venda.status, 201) << venda.corpo.toStdString();
    const qint32 id = venda.json().value(u"id"_s).toInt();
    RespostaHttp resposta;
    // Each round moves depois to the newest id seen, so the next poll waits for something newer.
    // The 30 s loop bound keeps a missing outcome from hanging the test.
    qint32 depois = antes;
    // The first answer may be the sale starting to wait; a later one, its outcome.
    while (relogio.elapsed() < 30000) {
        resposta = le("?depois=" + QByteArray::number(depois) + "&esperar=30", 40000);
        ASSERT_EQ(resposta.status, 200) << resposta.corpo.toStdString();
        depois = ultimo(resposta);
        if (!ids(resposta).isEmpty() && ids(resposta).first() == id)
            break;
    }
    const qint64 total = relogio.elapsed();
    // value(0) gives 0 on an empty list, so a timeout fails this assertion instead of reading past
    // the end.
    ASSERT_EQ(ids(resposta).value(0), id) << resposta.corpo.toStdString();
    const QJsonObject desfecho = primeiro(resposta);
    EXPECT_EQ(desfecho.value(u"status_cupom"_s).toString(), u"F"_s);
    EXPECT_EQ(desfecho.value(u"numero_serie_sat"_s).toString(), u"900000001"_s);
    EXPECT_EQ(desfecho.value(u"venda"_s).toString(), u"V-77"_s);
    EXPECT_EQ(desfecho.value(u"caixa"_s).toInt(), 3);
    // Latency is measured from the row's insert, which happens inside the POST timed by relogio,
    // so it must be positive and at most the total.
    const qint64 latencia = desfecho.value(u"latencia_ms"_s).toInteger(-1);
    EXPECT_GT(latencia, 0) << resposta.corpo.toStdString();
    EXPECT_LE(latencia, total);
}

// A database made before the list's index gets it from the upgrade, once.
TEST_F(DesfechosHttp, TheUpgradeAddsTheDescendingIndexOfTheIdsAndARunAgainChangesNothing)
{
    const QString indice = u"SELECT RDB$INDEX_TYPE AS TIPO, S.RDB$FIELD_NAME AS CAMPO FROM "
                           "RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = "
                           "I.RDB$INDEX_NAME WHERE I.RDB$INDEX_NAME = 'IX_TB_CUPOM_RECENTES' "
                           "AND I.RDB$RELATION_NAME = 'TB_CUPOM'"_s;
    // The fresh database must hold exactly one segment of IX_TB_CUPOM_RECENTES before it is
    // dropped to mimic an older schema.
    ASSERT_EQ(banco.consulta(indice).size(), 1);
    banco.executa(u"DROP INDEX IX_TB_CUPOM_RECENTES"_s);
    ASSERT_TRUE(banco.consulta(indice).isEmpty());
    // Running the upgrade twice checks it adds the index once. The second run must still succeed
    // and leave exactly one descending index on ID.
    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        QByteArray saida;
        EXPECT_EQ(banco.atualizaComScript(&saida), 0) << saida.toStdString();
        const QList<QVariantMap> linhas = banco.consulta(indice);
        ASSERT_EQ(linhas.size(), 1);
        EXPECT_EQ(linhas.first().value(u"TIPO"_s).toInt(), 1); // descending
        EXPECT_EQ(linhas.first().value(u"CAMPO"_s).toString().trimmed(), u"ID"_s);
    }
}

} // namespace
