/*
 * End-to-end HTTP tests of the service. They post sales and cancellations into TB_CUPOM, long-poll
 * a coupon until it is processed, exercise idempotency keys, and check health. Two long-poll tests
 * form a pair: one shows that the trigger's event ends the wait early, and the other drops the
 * trigger and shows that the wait then runs to its time.
 */
#include "ServicoHttp.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <barrier>
#include <csignal>
#include <thread>

using namespace Qt::StringLiterals;

namespace
{

class VendasHttp : public ServicoHttp
{
};

QByteArray documento()
{
    return vendaDeAmostra().toUtf8();
}

TEST_F(VendasHttp, APostedSaleIsQueuedAndTheLongPollAnswersWithTheAuthorisedCoupon)
{
    // A ready emulated device with zero authorisations, so the queued sale can actually be
    // authorised.
    registraAparelho(u"900000001"_s, 0, ConfiguracaoEmulador::pronta());
    inicia();

    // Till and sale number go in the query, and the sale document goes in the body; the reply 201
    // carries status A, which means queued.
    const RespostaHttp criada =
        cliente->pede("POST", "/v1/vendas?caixa=7&venda=V-101", comToken(kTokenPdv), documento());
    ASSERT_EQ(criada.status, 201) << criada.corpo.toStdString();
    const qint32 id = criada.json().value(u"id"_s).toInt();
    EXPECT_EQ(criada.json().value(u"status_processamento"_s).toString(), u"A"_s);
    const QVariantMap linha = banco.cupom(id);
    EXPECT_EQ(linha.value(u"NUMERO_CAIXA"_s).toInt(), 7);
    EXPECT_EQ(linha.value(u"N_VENDA"_s).toString(), u"V-101"_s);
    EXPECT_EQ(linha.value(u"TIPO_CUPOM"_s).toString(), u"V"_s);
    EXPECT_EQ(linha.value(u"XML_ENVIADO"_s).toString(), vendaDeAmostra());

    // esperar=30 holds the request until the coupon is processed or 30 s pass; xml=1 adds
    // xml_autorizado to the reply.
    const RespostaHttp lida = cliente->pede(
        "GET", "/v1/cupons/" + QByteArray::number(id) + "?esperar=30&xml=1", comToken(kTokenPdv));
    ASSERT_EQ(lida.status, 200) << lida.corpo.toStdString();
    const QJsonObject cupom = lida.json();
    EXPECT_EQ(cupom.value(u"id"_s).toInt(), id);
    EXPECT_EQ(cupom.value(u"tipo"_s).toString(), u"V"_s);
    EXPECT_EQ(cupom.value(u"status_processamento"_s).toString(), u"P"_s);
    EXPECT_EQ(cupom.value(u"status_cupom"_s).toString(), u"F"_s);
    EXPECT_EQ(cupom.value(u"numero_serie_sat"_s).toString(), u"900000001"_s);
    EXPECT_EQ(cupom.value(u"chave"_s).toString(), banco.cupom(id).value(u"CHAVE"_s).toString());
    EXPECT_FALSE(cupom.value(u"chave"_s).toString().isEmpty());
    EXPECT_EQ(cupom.value(u"xml_autorizado"_s).toString(),
              banco.cupom(id).value(u"XML_AUTORIZADO"_s).toString());
    // Only the presence of these keys is checked, not their values.
    for (const QString& campo :
         {u"numero_cupom"_s, u"codigo_retorno"_s, u"mensagem"_s, u"tentativas"_s})
        EXPECT_TRUE(cupom.contains(campo)) << campo.toStdString();

    const RespostaHttp semXml =
        cliente->pede("GET", "/v1/cupons/" + QByteArray::number(id), comToken(kTokenPdv));
    EXPECT_FALSE(semXml.json().contains(u"xml_autorizado"_s));
    // The service must stop on SIGTERM with exit code 0.
    ASSERT_TRUE(servico->encerra(SIGTERM));
    EXPECT_EQ(servico->codigoDeSaida(), 0);
}

TEST_F(VendasHttp, ACancellationIsQueuedWithTheSerialOfTheDeviceThatAuthorisedTheSale)
{
    inicia();
    // The serie from the query is what ends up in NUMERO_SERIE_SAT.
    const RespostaHttp criada =
        cliente->pede("POST", "/v1/cancelamentos?serie=900000001&caixa=2&venda=V-9",
                      comToken(kTokenPdv), documento());
    ASSERT_EQ(criada.status, 201) << criada.corpo.toStdString();
    EXPECT_EQ(criada.json().value(u"status_processamento"_s).toString(), u"A"_s);
    // The row as queued; a pass may already have ended it, since no device is registered.
    const QVariantMap linha = banco.cupom(criada.json().value(u"id"_s).toInt());
    EXPECT_EQ(linha.value(u"TIPO_CUPOM"_s).toString(), u"C"_s);
    EXPECT_EQ(linha.value(u"NUMERO_SERIE_SAT"_s).toLongLong(), 900000001);
    EXPECT_EQ(linha.value(u"N_VENDA"_s).toString(), u"V-9"_s);
}

// No device: only the test finishes the row, and only the trigger's event can tell the front.
TEST_F(VendasHttp, ALongPollIsAnsweredByTheProcessedEventLongBeforeItsTime)
{
    inicia();
    // The row is inserted directly, and no device is registered, so only the update below can
    // finish it.
    const qint32 id = banco.insereCupom();
    RespostaHttp resposta;
    QElapsedTimer relogio;
    relogio.start();
    // The long poll blocks, so it runs on its own thread while this thread updates the row.
    std::thread espera([&] {
        resposta = cliente->pede("GET", "/v1/cupons/" + QByteArray::number(id) + "?esperar=30",
                                 comToken(kTokenPdv), {}, 40000);
    });
    // One second lets the request reach its wait before the row changes.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    banco.executa(
        u"UPDATE TB_CUPOM SET STATUS_PROCESSAMENTO = 'P', STATUS_CUPOM = 'F' WHERE ID = :ID"_s,
        {{u"ID"_s, id}});
    espera.join();
    EXPECT_EQ(resposta.status, 200);
    EXPECT_EQ(resposta.json().value(u"status_processamento"_s).toString(), u"P"_s);
    // Well under the 30 s wait, so the event and not the timeout ended it.
    EXPECT_LT(relogio.elapsed(), 10000);
}

// The control of the test above: without the event the front does not notice the change before
// the wait runs out, so nothing but the event ended that wait.
TEST_F(VendasHttp, WithoutTheTriggerALongPollEndsAtItsTimeWithTheRowAsItIsThen)
{
    // Dropping the trigger removes the event that tells the front about the change.
    banco.executa(u"DROP TRIGGER TR_TB_CUPOM_AVISO"_s);
    inicia();
    const qint32 id = banco.insereCupom();
    RespostaHttp resposta;
    QElapsedTimer relogio;
    relogio.start();
    std::thread espera([&] {
        resposta = cliente->pede("GET", "/v1/cupons/" + QByteArray::number(id) + "?esperar=4",
                                 comToken(kTokenPdv));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    banco.executa(u"UPDATE TB_CUPOM SET STATUS_PROCESSAMENTO = 'P' WHERE ID = :ID"_s,
                  {{u"ID"_s, id}});
    espera.join();
    // Not ended by the change at half a second: the wait ran to its time.
    EXPECT_GE(relogio.elapsed(), 3000);
    EXPECT_EQ(resposta.status, 200);
    // The reply reflects the row as it is when the wait ends.
    EXPECT_EQ(resposta.json().value(u"status_processamento"_s).toString(), u"P"_s);
}

TEST_F(VendasHttp, TwoIdenticalRequestsAtOnceAndALaterRetryMakeOneRowUnderOneKey)
{
    inicia();
    auto cabecalhos = comToken(kTokenPdv);
    cabecalhos.emplaceBack("Idempotency-Key", "caixa-3-venda-55-tentativa");
    constexpr int kAoMesmoTempo = 4;
    // The barrier releases all four threads together, so the requests overlap as much as possible.
    std::barrier largada(kAoMesmoTempo);
    std::vector<RespostaHttp> respostas(kAoMesmoTempo);
    std::vector<std::thread> pontos;
    pontos.reserve(kAoMesmoTempo);
    for (int i = 0; i < kAoMesmoTempo; ++i)
        pontos.emplace_back([&, i] {
            largada.arrive_and_wait();
            // Each thread writes only its own slot, so the vector needs no lock.
            respostas[i] =
                cliente->pede("POST", "/v1/vendas?caixa=3&venda=55", cabecalhos, documento());
        });
    for (auto& ponto : pontos)
        ponto.join();
    // A retry after all four have finished must get the same coupon back.
    const RespostaHttp nova =
        cliente->pede("POST", "/v1/vendas?caixa=3&venda=55", cabecalhos, documento());

    const int id = respostas.front().json().value(u"id"_s).toInt();
    EXPECT_GT(id, 0);
    for (const RespostaHttp& resposta : respostas) {
        EXPECT_EQ(resposta.status, 201) << resposta.corpo.toStdString();
        EXPECT_EQ(resposta.json().value(u"id"_s).toInt(), id);
    }
    EXPECT_EQ(nova.status, 201);
    EXPECT_EQ(nova.json().value(u"id"_s).toInt(), id);
    EXPECT_EQ(linhasDeCupom(), 1);

    // The same key with a different sale number gets 409 and inserts no row.
    const RespostaHttp outra =
        cliente->pede("POST", "/v1/vendas?caixa=3&venda=56", cabecalhos, documento());
    EXPECT_EQ(outra.status, 409) << outra.corpo.toStdString();
    EXPECT_EQ(linhasDeCupom(), 1);

    // Without a key every request is a sale of its own.
    const auto semChave = comToken(kTokenPdv);
    cliente->pede("POST", "/v1/vendas?caixa=3&venda=55", semChave, documento());
    cliente->pede("POST", "/v1/vendas?caixa=3&venda=55", semChave, documento());
    // One keyed row plus these two unkeyed ones makes 3.
    EXPECT_EQ(linhasDeCupom(), 3);
}

// A key left by a request of another front on the same database (or one whose answer was lost)
// names its coupon, and the constraint holds even though no request of this front made it.
TEST_F(VendasHttp, AKeyAlreadyInTheTableReturnsItsCouponAndInsertsNothing)
{
    inicia();
    // A second coupon, which the key is pointed at below.
    const qint32 id = banco.insereCupom();
    auto cabecalhos = comToken(kTokenPdv);
    cabecalhos.emplaceBack("Idempotency-Key", "k-1");
    const RespostaHttp primeira =
        cliente->pede("POST", "/v1/vendas?caixa=1&venda=1", cabecalhos, documento());
    ASSERT_EQ(primeira.status, 201);
    const qint32 criado = primeira.json().value(u"id"_s).toInt();
    // Points the key at the other coupon, which shows the reply comes from the key table and not
    // from a row this front remembers.
    banco.executa(u"UPDATE TB_CHAVE_IDEMPOTENCIA SET ID_CUPOM = :ID WHERE CHAVE = 'k-1'"_s,
                  {{u"ID"_s, id}});
    const RespostaHttp repetida =
        cliente->pede("POST", "/v1/vendas?caixa=1&venda=1", cabecalhos, documento());
    EXPECT_EQ(repetida.json().value(u"id"_s).toInt(), id);
    EXPECT_NE(criado, id);
    // The key's own row and the directly inserted one; the repeat added none.
    EXPECT_EQ(linhasDeCupom(), 2);
}

TEST_F(VendasHttp, HealthNeedsNoTokenAndSaysOnlyWhetherAllIsWell)
{
    // The service listens before its cycle starts: all is well once the monitor listens too.
    ASSERT_TRUE(aguardaEscuta(inicia()));
    const RespostaHttp saude = cliente->pede("GET", "/saude");
    EXPECT_EQ(saude.status, 200) << saude.corpo.toStdString();
    // The body must be exactly {"ok":true}, with no other field.
    EXPECT_EQ(QJsonDocument::fromJson(saude.corpo).object(), (QJsonObject{{u"ok"_s, true}}));
}

} // namespace
