/*
 * Checks the text the service serves at /metrics. Each scrape is parsed with le, and its samples,
 * keyed by name and labels, are compared against values derived from rows the test writes or
 * requests it makes. MetricasHttp starts the service in SetUp and fills the coupon, ownership,
 * claim and quarantine tables directly, so its gauges are read back from those tables; it also
 * checks how the front counts its own requests. MetricasDoMonitorHttp registers an emulated device
 * first and only then calls inicia, so the monitor does real calls. Those calls' counters,
 * histograms and last-call record are checked against what the emulated library received.
 */
#include "ServicoHttp.h"
#include "support/LogDoAparelho.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

namespace
{

// A scrape read the way Prometheus reads the text format 0.0.4: every sample must be of a family
// whose TYPE came before it (a histogram's as name_bucket, name_sum and name_count). Samples are
// keyed by their name and labels as written.
struct Amostras {
    // Value of each accepted sample, keyed by the line up to its last space, so labels keep their
    // written order and escapes; a repeated key keeps the later value.
    QMap<QString, double> valores;
    // Kind declared by each recognised TYPE line, keyed by family name; only gauge, counter and
    // histogram match, any other TYPE line ends up in erros.
    QMap<QString, QString> tipos;
    // Each offending line verbatim, plus a note when the final line feed is missing; the tests
    // expect this list to be empty.
    QStringList erros;
};

// Reads line by line in order, so a TYPE must precede its samples: a sample whose family is
// declared only further down is reported as an error.
Amostras le(const QByteArray& aTexto)
{
    static const QRegularExpression tipo(
        u"^# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) (gauge|counter|histogram)$"_s);
    // Applied only when the full name is not itself declared, so a counter declared as x_count
    // keeps its own name.
    static const QRegularExpression sufixo(u"_(bucket|sum|count)$"_s);
    // A HELP line needs a valid name and some text; a bare HELP line falls through to the sample
    // pattern, fails it and is reported.
    static const QRegularExpression ajuda(u"^# HELP ([a-zA-Z_:][a-zA-Z0-9_:]*) .+$"_s);
    static const QRegularExpression amostra(
        uR"(^([a-zA-Z_:][a-zA-Z0-9_:]*)(\{([a-z_]+="([^"\\\n]|\\[\\"n])*",?)*\})? (-?[0-9.e+-]+)$)"_s);
    Amostras amostras;
    // Checked on the raw bytes, because the split below with SkipEmptyParts drops the trailing
    // empty piece and also tolerates blank lines.
    if (!aTexto.endsWith('\n'))
        amostras.erros.append(u"no line feed at the end"_s);
    for (const QString& linha : QString::fromUtf8(aTexto).split(u'\n', Qt::SkipEmptyParts)) {
        if (const auto achou = tipo.match(linha); achou.hasMatch()) {
            amostras.tipos.insert(achou.captured(1), achou.captured(2));
            continue;
        }
        if (ajuda.match(linha).hasMatch())
            continue;
        const auto achou = amostra.match(linha);
        QString familia = achou.captured(1);
        // Example: vorantis_x_bucket{le="+Inf"} 2, with vorantis_x declared histogram, is not
        // itself declared, so familia becomes vorantis_x and the sample is kept under its full
        // written key.
        if (!amostras.tipos.contains(familia))
            familia.remove(sufixo);
        // Rejected when the line is malformed, when its family was never declared, or when a
        // suffix was stripped from a family that is not a histogram (a gauge y written as y_sum).
        if (!achou.hasMatch() || !amostras.tipos.contains(familia) ||
            (familia != achou.captured(1) && amostras.tipos.value(familia) != u"histogram"_s)) {
            amostras.erros.append(linha);
            continue;
        }
        // section(' ', 0, -2) keeps everything before the last space, so a space inside a label
        // value stays in the key.
        amostras.valores.insert(linha.section(u' ', 0, -2), achou.captured(5).toDouble());
    }
    return amostras;
}

class MetricasHttp : public ServicoHttp
{
protected:
    // Every test of this fixture gets the base setup followed by inicia; rows added afterwards are
    // read on the next scrape.
    void SetUp() override
    {
        ServicoHttp::SetUp();
        inicia();
    }

    // One row on device 900000001 with the given type and statuses; rows made with an empty
    // aStatusCupom are expected under status_cupom="" in the first test.
    void cupom(const QString& aTipo, const QString& aStatus, const QVariant& aStatusCupom)
    {
        banco.executa(
            u"INSERT INTO TB_CUPOM (TIPO_CUPOM, STATUS_PROCESSAMENTO, STATUS_CUPOM, "
            "TENTATIVAS, NUMERO_SERIE_SAT, XML_ENVIADO) VALUES (:TIPO, :STATUS, "
            ":STATUS_CUPOM, 3, 900000001, '<CFe/>')"_s,
            {{u"TIPO"_s, aTipo}, {u"STATUS"_s, aStatus}, {u"STATUS_CUPOM"_s, aStatusCupom}});
    }

    // Scrape with the read token; without a token /metrics answers 401, as the second test shows.
    RespostaHttp raspa() { return cliente->pede("GET", "/metrics", comToken(kTokenLeitura)); }
};

TEST_F(MetricasHttp, TheQueueClaimsQuarantinesAndOutcomesAreReadFromTheTables)
{
    // The one device is another monitor's for the next hour, so the service leaves every row
    // here as it is.
    banco.executa(
        u"INSERT INTO TB_APARELHO_SAT (NUMERO_SERIE, STATUS) VALUES ('900000001', 'A')"_s);
    banco.executa(u"INSERT INTO TB_DONO_APARELHO (NUMERO_SERIE, DONO, BATIMENTO, EXPIRA) VALUES "
                  "('900000001', 'outro', CURRENT_TIMESTAMP, "
                  "DATEADD(3600 SECOND TO CURRENT_TIMESTAMP))"_s);
    // Status A rows are the queue: two sales and one cancellation give vorantis_fila_cupons 2 and
    // 1.
    for (int i = 0; i < 2; ++i)
        cupom(u"V"_s, u"A"_s, {});
    cupom(u"C"_s, u"A"_s, {});
    // Status P rows feed vorantis_cupons_processados by type and coupon status: three V/F, one
    // V/E, one C/F, one V with no status and one V whose status is a lone quote.
    for (int i = 0; i < 3; ++i)
        cupom(u"V"_s, u"P"_s, u"F"_s);
    cupom(u"V"_s, u"P"_s, u"E"_s);
    cupom(u"C"_s, u"P"_s, u"F"_s);
    cupom(u"V"_s, u"P"_s, {});
    // A point of sale may write anything into the row: a label value is escaped, not broken.
    cupom(u"V"_s, u"P"_s, u"\""_s);
    // This quarantine ends a minute from now and the next ended a minute ago, so only one device
    // counts as quarantined.
    banco.executa(u"INSERT INTO TB_QUARENTENA_APARELHO (NUMERO_SERIE, VEZES, ATE) VALUES "
                  "('900000002', 1, DATEADD(60 SECOND TO CURRENT_TIMESTAMP))"_s);
    banco.executa(u"INSERT INTO TB_QUARENTENA_APARELHO (NUMERO_SERIE, VEZES, ATE) VALUES "
                  "('900000003', 3, DATEADD(-60 SECOND TO CURRENT_TIMESTAMP))"_s);
    // One open claim begun 45 seconds ago: open claims read 1, and the oldest claim's age must
    // fall in [45, 75), leaving 30 seconds for the test to reach the scrape.
    banco.executa(u"INSERT INTO TB_CUPOM_EM_ANDAMENTO (ID_CUPOM, TIPO_CUPOM, NUMERO_SERIE, "
                  "NUMERO_SESSAO, CONEXAO, INICIO) VALUES (1, 'V', '900000001', 5, 1, "
                  "DATEADD(-45 SECOND TO CURRENT_TIMESTAMP))"_s);

    const RespostaHttp resposta = raspa();
    ASSERT_EQ(resposta.status, 200) << resposta.corpo.toStdString();
    EXPECT_TRUE(resposta.cabecalho.contains("Content-Type: text/plain; version=0.0.4"))
        << resposta.cabecalho.toStdString();
    const Amostras amostras = le(resposta.corpo);
    EXPECT_EQ(amostras.erros, QStringList()) << resposta.corpo.toStdString();

    // Each key is written exactly as the service must print it, so label order and the escaped
    // quote are part of what is checked.
    const QMap<QString, double> esperadas{
        {uR"(vorantis_fila_cupons{tipo="venda"})"_s, 2},
        {uR"(vorantis_fila_cupons{tipo="cancelamento"})"_s, 1},
        {u"vorantis_reivindicacoes_abertas"_s, 1},
        {u"vorantis_aparelhos_em_quarentena"_s, 1},
        {uR"(vorantis_cupons_processados{tipo="V",status_cupom="F"})"_s, 3},
        {uR"(vorantis_cupons_processados{tipo="V",status_cupom="E"})"_s, 1},
        {uR"(vorantis_cupons_processados{tipo="C",status_cupom="F"})"_s, 1},
        {uR"(vorantis_cupons_processados{tipo="V",status_cupom=""})"_s, 1},
        {uR"(vorantis_cupons_processados{tipo="V",status_cupom="\""})"_s, 1},
        {u"vorantis_http_esperas_abertas"_s, 0}};
    // The default -1 tells a missing sample from one that reads 0, as
    // vorantis_http_esperas_abertas must.
    for (auto it = esperadas.cbegin(); it != esperadas.cend(); ++it)
        EXPECT_EQ(amostras.valores.value(it.key(), -1), it.value()) << it.key().toStdString();
    const double idade = amostras.valores.value(u"vorantis_reivindicacao_mais_antiga_segundos"_s);
    EXPECT_GE(idade, 45);
    EXPECT_LT(idade, 75);
    // The declared kinds come from the TYPE lines le recorded.
    EXPECT_EQ(amostras.tipos.value(u"vorantis_fila_cupons"_s), u"gauge"_s);
    EXPECT_EQ(amostras.tipos.value(u"vorantis_http_pedidos_total"_s), u"counter"_s);
}

TEST_F(MetricasHttp, TheFrontCountsItsRequestsByRouteAndItsAnswersByStatus)
{
    // Requests are counted by route whatever the answer: three accepted and one refused with 403
    // on /v1/fila make 4.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cliente->pede("GET", "/v1/fila", comToken(kTokenLeitura)).status, 200);
    EXPECT_EQ(cliente->pede("GET", "/v1/fila", comToken(kTokenPdv)).status, 403);
    // Both ids are counted under the route's template /v1/cupons/{id}, never under the address
    // itself, as the last check confirms.
    for (const char* id : {"5", "6"})
        EXPECT_EQ(cliente->pede("GET", QByteArray("/v1/cupons/") + id, comToken(kTokenPdv)).status,
                  404);
    // A route the front does not know, asked without a token, is answered 404 and counted under
    // the single label outra.
    EXPECT_EQ(cliente->pede("GET", "/v1/outra").status, 404);
    // Refused before the scrape: it counts as a /metrics request with a 401 answer.
    EXPECT_EQ(cliente->pede("GET", "/metrics").status, 401);

    const Amostras amostras = le(raspa().corpo);
    EXPECT_EQ(amostras.erros, QStringList());
    // The 200 count is 3, the /v1/fila reads alone: the scrape's own request is already counted
    // when its body is written, but its answer is not.
    const QMap<QString, double> esperadas{
        {uR"(vorantis_http_pedidos_total{rota="/v1/fila"})"_s, 4},
        {uR"(vorantis_http_pedidos_total{rota="/v1/cupons/{id}"})"_s, 2},
        {uR"(vorantis_http_pedidos_total{rota="outra"})"_s, 1},
        // The scrape itself, and the one refused before it.
        {uR"(vorantis_http_pedidos_total{rota="/metrics"})"_s, 2},
        {uR"(vorantis_http_respostas_total{status="200"})"_s, 3},
        {uR"(vorantis_http_respostas_total{status="401"})"_s, 1},
        {uR"(vorantis_http_respostas_total{status="403"})"_s, 1},
        {uR"(vorantis_http_respostas_total{status="404"})"_s, 3}};
    for (auto it = esperadas.cbegin(); it != esperadas.cend(); ++it)
        EXPECT_EQ(amostras.valores.value(it.key(), -1), it.value()) << it.key().toStdString();
    EXPECT_FALSE(
        amostras.valores.contains(uR"(vorantis_http_pedidos_total{rota="/v1/cupons/5"})"_s));
}

// The service with a device of the emulator, for what its own monitor did.
class MetricasDoMonitorHttp : public ServicoHttp
{
protected:
    RespostaHttp raspa() { return cliente->pede("GET", "/metrics", comToken(kTokenLeitura)); }

    // True once every id is processado, as judged by servico->esperaAte; an empty list holds at
    // once.
    bool processados(const QList<qint32>& aIds)
    {
        return servico->esperaAte([&] {
            return std::all_of(aIds.cbegin(), aIds.cend(),
                               [&](qint32 aId) { return processado(aId); });
        });
    }
};

TEST_F(MetricasDoMonitorHttp,
       TheDeviceCallsAndTheEndedCouponsOfThisProcessAreCountedAndItsLastCallShown)
{
    // Registered before inicia so the monitor starts with this emulated device ready.
    DispositivoEmulado& aparelho =
        registraAparelho(u"900000001"_s, 0, ConfiguracaoEmulador::pronta());
    // A second device with STATUS 'I' and no emulator: it must get no call counters, and null as
    // its last call.
    banco.executa(u"INSERT INTO TB_APARELHO_SAT (NUMERO_SERIE, CAMINHO_DLL, CHAMADA_DLL, "
                  "CODIGO_ATIVACAO, VERSAO, STATUS) VALUES ('900000002', '/opt/sat/libsat.so', "
                  "'STDCALL', '12345678', '0,07', 'I')"_s);
    inicia();
    // antes and depois bound every call time and coupon wait checked below.
    const qint64 antes = QDateTime::currentMSecsSinceEpoch();
    const QList<qint32> autorizadas{insere(u"V"_s, u"701"_s, vendaDeAmostra()),
                                    insere(u"V"_s, u"702"_s, vendaDeAmostra())};
    ASSERT_TRUE(processados(autorizadas));
    // From here the device refuses sales, so the third coupon ends with STATUS_CUPOM E and its
    // call counts with desfecho erro.
    ConfiguracaoEmulador recusa = aparelho.configuracao();
    recusa.recusarVenda = 6010;
    recusa.codigoRejeicao = 1999;
    aparelho.altera(recusa);
    const qint32 recusada = insere(u"V"_s, u"703"_s, vendaDeAmostra());
    ASSERT_TRUE(processados({recusada}));
    const qint64 depois = QDateTime::currentMSecsSinceEpoch();
    for (const qint32 id : autorizadas)
        EXPECT_EQ(banco.cupom(id).value(u"STATUS_CUPOM"_s), u"F"_s);
    EXPECT_EQ(banco.cupom(recusada).value(u"STATUS_CUPOM"_s), u"E"_s);

    const RespostaHttp resposta = raspa();
    ASSERT_EQ(resposta.status, 200);
    const Amostras amostras = le(resposta.corpo);
    EXPECT_EQ(amostras.erros, QStringList()) << resposta.corpo.toStdString();
    const QString venda = uR"(aparelho="900000001",funcao="EnviarDadosVenda")"_s;
    // The +Inf bucket must equal the count (2), and outcomes that never happened, cancellations
    // and recoveries, must still be printed as 0 rather than read back as -1.
    const QMap<QString, double> esperadas{
        {u"vorantis_aparelho_chamadas_total{%1,desfecho=\"ok\"}"_s.arg(venda), 2},
        {u"vorantis_aparelho_chamadas_total{%1,desfecho=\"erro\"}"_s.arg(venda), 1},
        {u"vorantis_aparelho_chamada_segundos_count{%1,desfecho=\"ok\"}"_s.arg(venda), 2},
        {u"vorantis_aparelho_chamada_segundos_bucket{%1,desfecho=\"ok\",le=\"+Inf\"}"_s.arg(venda),
         2},
        {u"vorantis_aparelho_chamada_segundos_count{%1,desfecho=\"erro\"}"_s.arg(venda), 1},
        {uR"(vorantis_aparelho_chamadas_em_curso{aparelho="900000001"})"_s, 0},
        {uR"(vorantis_cupons_encerrados_total{tipo="venda",status_cupom="F"})"_s, 2},
        {uR"(vorantis_cupons_encerrados_total{tipo="venda",status_cupom="E"})"_s, 1},
        {uR"(vorantis_cupons_encerrados_total{tipo="cancelamento",status_cupom="F"})"_s, 0},
        {uR"(vorantis_cupom_visto_ate_encerrado_segundos_count{tipo="venda"})"_s, 3},
        {uR"(vorantis_recuperacoes_total{desfecho="autorizado"})"_s, 0}};
    for (auto it = esperadas.cbegin(); it != esperadas.cend(); ++it)
        EXPECT_EQ(amostras.valores.value(it.key(), -1), it.value()) << it.key().toStdString();

    // Every call the device's library received, and nothing else, is counted once.
    const QStringList recebidas = funcoesChamadas(aparelho);
    double contadas = 0;
    QStringList nenhumOutro;
    // Sums vorantis_aparelho_chamadas_total over every function and outcome of the device; any
    // sample for another device is collected so that the check fails.
    for (auto it = amostras.valores.cbegin(); it != amostras.valores.cend(); ++it) {
        if (!it.key().startsWith(u"vorantis_aparelho_chamadas_total{"_s))
            continue;
        if (it.key().contains(uR"(aparelho="900000001")"_s))
            contadas += it.value();
        else
            nenhumOutro << it.key();
    }
    EXPECT_EQ(contadas, recebidas.size()) << recebidas.join(u' ').toStdString();
    EXPECT_EQ(nenhumOutro, QStringList());
    EXPECT_FALSE(amostras.valores.contains(
        uR"(vorantis_aparelho_quarentenas_total{aparelho="900000001"})"_s));

    // Each coupon waited no longer than the test ran.
    const double espera = amostras.valores.value(
        uR"(vorantis_cupom_visto_ate_encerrado_segundos_sum{tipo="venda"})"_s);
    EXPECT_GT(espera, 0);
    // Three coupons each waited at most depois - antes; a 2000 ms run bounds the sum at 6 seconds.
    EXPECT_LE(espera, 3 * double(depois - antes) / 1000);

    const RespostaHttp lida = cliente->pede("GET", "/v1/aparelhos", comToken(kTokenLeitura));
    ASSERT_EQ(lida.status, 200);
    const QJsonArray aparelhos = QJsonDocument::fromJson(lida.corpo).array();
    ASSERT_EQ(aparelhos.size(), 2) << lida.corpo.toStdString();
    // The used device is expected as the first entry and the inactive one as the second.
    const QJsonObject usado = aparelhos.at(0).toObject();
    EXPECT_FALSE(usado.value(u"ocupado"_s).toBool());
    const QJsonObject ultima = usado.value(u"ultima_chamada"_s).toObject();
    // Checked before last(), which needs a non-empty list.
    ASSERT_FALSE(recebidas.isEmpty());
    EXPECT_EQ(recebidas.last(), u"EnviarDadosVenda"_s);
    EXPECT_EQ(ultima.value(u"funcao"_s).toString(), u"EnviarDadosVenda"_s)
        << lida.corpo.toStdString();
    // The last call was the refused sale, so its outcome is erro.
    EXPECT_EQ(ultima.value(u"desfecho"_s).toString(), u"erro"_s);
    const QString quando = ultima.value(u"quando"_s).toString();
    // ISO 8601 with milliseconds and the local offset.
    EXPECT_TRUE(QRegularExpression(
                    u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(Z|[+-]\\d\\d:\\d\\d)$"_s)
                    .match(quando)
                    .hasMatch())
        << quando.toStdString();
    const qint64 quandoMs = QDateTime::fromString(quando, Qt::ISODateWithMs).toMSecsSinceEpoch();
    EXPECT_GE(quandoMs, antes);
    EXPECT_LE(quandoMs, depois);
    const double duracao = ultima.value(u"duracao_ms"_s).toDouble(-1);
    EXPECT_GE(duracao, 0);
    // There was a single erro call, so its duration is the whole erro sum; 1e-6 absorbs rounding
    // between milliseconds and seconds.
    EXPECT_LE(duracao / 1000,
              amostras.valores.value(
                  u"vorantis_aparelho_chamada_segundos_sum{%1,desfecho=\"erro\"}"_s.arg(venda)) +
                  1e-6);
    const QJsonObject inativo = aparelhos.at(1).toObject();
    EXPECT_EQ(inativo.value(u"numero_serie"_s).toString(), u"900000002"_s);
    EXPECT_TRUE(inativo.value(u"ultima_chamada"_s).isNull());
    EXPECT_FALSE(inativo.value(u"ocupado"_s).toBool());
}

} // namespace
