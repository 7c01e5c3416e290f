/*
 * Checks the read-only views /v1/aparelhos and /v1/fila against pool state written straight into
 * the database. Helpers insert devices, leases held by another monitor, quarantines, open claims
 * and waiting coupons, with times relative to CURRENT_TIMESTAMP. The tests then compare the JSON
 * against those rows. Each test starts the service in SetUp before any row exists.
 */
#include "ServicoHttp.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace
{

// Devices, leases, quarantines and claims written as the monitors leave them. The running service
// has none of them to drive: the active device is another monitor's for the next hour, the
// others are inactive, and every waiting row has the attempts count that never gives it up.
class EstadoDoPoolHttp : public ServicoHttp
{
protected:
    void SetUp() override
    {
        ServicoHttp::SetUp();
        inicia();
    }

    // Every device gets the same library path and activation code, which the test then checks
    // never appear in the response.
    void aparelho(const QString& aSerie, const QString& aStatus, int aAutorizacoes)
    {
        banco.executa(
            u"INSERT INTO TB_APARELHO_SAT (NUMERO_SERIE, CAMINHO_DLL, CHAMADA_DLL, "
            "CODIGO_ATIVACAO, VERSAO, STATUS, AUTORIZACOES) VALUES (:SERIE, "
            "'/opt/sat/libsat.so', 'STDCALL', 'ATIVACAO-31415926', '0,07', :STATUS, "
            ":AUTORIZACOES)"_s,
            {{u"SERIE"_s, aSerie}, {u"STATUS"_s, aStatus}, {u"AUTORIZACOES"_s, aAutorizacoes}});
    }

    // Records a lease held by 'outro-monitor-7' that expires aExpiraEmSegundos from now; a
    // negative value writes one already expired.
    void dono(const QString& aSerie, const QString& aDescricao, int aExpiraEmSegundos)
    {
        banco.executa(u"INSERT INTO TB_DONO_APARELHO (NUMERO_SERIE, DONO, DESCRICAO, BATIMENTO, "
                      "EXPIRA) VALUES (:SERIE, 'outro-monitor-7', :DESCRICAO, CURRENT_TIMESTAMP, "
                      "DATEADD(CAST(:SEGUNDOS AS INTEGER) SECOND TO CURRENT_TIMESTAMP))"_s,
                      {{u"SERIE"_s, aSerie},
                       {u"DESCRICAO"_s, aDescricao},
                       {u"SEGUNDOS"_s, aExpiraEmSegundos}});
    }

    // The quarantine ends aTerminaEmSegundos after the insert.
    void quarentena(const QString& aSerie, int aVezes, int aTerminaEmSegundos,
                    const QString& aMotivo)
    {
        banco.executa(u"INSERT INTO TB_QUARENTENA_APARELHO (NUMERO_SERIE, VEZES, ATE, MOTIVO) "
                      "VALUES (:SERIE, :VEZES, DATEADD(CAST(:SEGUNDOS AS INTEGER) SECOND TO "
                      "CURRENT_TIMESTAMP), :MOTIVO)"_s,
                      {{u"SERIE"_s, aSerie},
                       {u"VEZES"_s, aVezes},
                       {u"SEGUNDOS"_s, aTerminaEmSegundos},
                       {u"MOTIVO"_s, aMotivo}});
    }

    // The claim's start is aIdadeSegundos before now, so the reported age should be at least that
    // many seconds.
    void reivindicacao(qint32 aIdCupom, const QString& aSerie, int aSessao, int aIdadeSegundos)
    {
        banco.executa(u"INSERT INTO TB_CUPOM_EM_ANDAMENTO (ID_CUPOM, TIPO_CUPOM, NUMERO_SERIE, "
                      "NUMERO_SESSAO, CONEXAO, INICIO, DONO) VALUES (:ID, 'V', :SERIE, :SESSAO, 1, "
                      "DATEADD(-CAST(:IDADE AS INTEGER) SECOND TO CURRENT_TIMESTAMP), "
                      "'outro-monitor-7')"_s,
                      {{u"ID"_s, aIdCupom},
                       {u"SERIE"_s, aSerie},
                       {u"SESSAO"_s, aSessao},
                       {u"IDADE"_s, aIdadeSegundos}});
    }

    // Waiting rows keep three attempts. The serial is optional and left as a null QVariant when
    // not given.
    qint32 emEspera(const QString& aTipo, const QVariant& aSerie = {})
    {
        CupomDeTeste cupom;
        cupom.tipo = aTipo;
        cupom.tentativas = 3;
        cupom.numeroSerieSat = aSerie;
        return banco.insereCupom(cupom);
    }

    RespostaHttp le(const QByteArray& aCaminho)
    {
        return cliente->pede("GET", aCaminho, comToken(kTokenLeitura));
    }
};

TEST_F(EstadoDoPoolHttp, EachDeviceShowsItsLeaseQuarantineAndClaimsButNotItsActivationCode)
{
    aparelho(u"900000001"_s, u"A"_s, 12);
    aparelho(u"900000002"_s, u"I"_s, 0);
    aparelho(u"900000003"_s, u"I"_s, 4);
    // Device 1 gets a lease valid for an hour. Device 2 gets one that expired a minute ago, so
    // "vigente" can be checked both ways.
    dono(u"900000001"_s, u"vorantisd 4242 em caixa-central"_s, 3600);
    dono(u"900000002"_s, u"vorantis 77 em balcao"_s, -60);
    quarentena(u"900000002"_s, 2, 300, u"a biblioteca não respondeu em 30 s"_s);
    const qint32 primeiro = emEspera(u"V"_s);
    const qint32 segundo = emEspera(u"V"_s);
    // Inserted with segundo first. The expected order puts primeiro first, which has both the
    // lower coupon id and the younger claim.
    reivindicacao(segundo, u"900000001"_s, 654321, 90);
    reivindicacao(primeiro, u"900000001"_s, 123456, 30);

    const RespostaHttp resposta = le("/v1/aparelhos");
    ASSERT_EQ(resposta.status, 200) << resposta.corpo.toStdString();
    EXPECT_TRUE(resposta.cabecalho.contains("application/json"));
    EXPECT_FALSE(resposta.corpo.contains("ATIVACAO-31415926"));
    EXPECT_FALSE(resposta.corpo.contains("libsat"));
    const QJsonArray aparelhos = QJsonDocument::fromJson(resposta.corpo).array();
    // One entry for each of the three devices inserted; the fixture starts with none.
    ASSERT_EQ(aparelhos.size(), 3) << resposta.corpo.toStdString();

    const QJsonObject ocupado = aparelhos.at(0).toObject();
    EXPECT_EQ(ocupado.value(u"numero_serie"_s).toString(), u"900000001"_s);
    EXPECT_EQ(ocupado.value(u"status"_s).toString(), u"A"_s);
    EXPECT_EQ(ocupado.value(u"autorizacoes"_s).toInt(), 12);
    EXPECT_TRUE(ocupado.value(u"em_uso"_s).toBool());
    EXPECT_TRUE(ocupado.value(u"quarentena"_s).isNull());
    EXPECT_EQ(ocupado.value(u"dono"_s).toObject(),
              (QJsonObject{{u"descricao"_s, u"vorantisd 4242 em caixa-central"_s},
                           {u"vigente"_s, true}}));
    const QJsonArray reivindicacoes = ocupado.value(u"reivindicacoes"_s).toArray();
    ASSERT_EQ(reivindicacoes.size(), 2) << resposta.corpo.toStdString();
    const QList<std::pair<qint32, int>> esperadas{{primeiro, 123456}, {segundo, 654321}};
    for (qsizetype i = 0; i < esperadas.size(); ++i) {
        SCOPED_TRACE(i);
        const QJsonObject reivindicacao = reivindicacoes.at(i).toObject();
        EXPECT_EQ(reivindicacao.value(u"id_cupom"_s).toInt(), esperadas[i].first);
        EXPECT_EQ(reivindicacao.value(u"sessao"_s).toInt(), esperadas[i].second);
        EXPECT_EQ(reivindicacao.value(u"tipo"_s).toString(), u"V"_s);
    }
    // Each age must be at least the one written and below it plus 30 seconds, which allows for the
    // time the test takes.
    EXPECT_GE(reivindicacoes.at(0).toObject().value(u"idade_segundos"_s).toInt(), 30);
    EXPECT_LT(reivindicacoes.at(0).toObject().value(u"idade_segundos"_s).toInt(), 60);
    EXPECT_GE(reivindicacoes.at(1).toObject().value(u"idade_segundos"_s).toInt(), 90);
    EXPECT_LT(reivindicacoes.at(1).toObject().value(u"idade_segundos"_s).toInt(), 120);

    const QJsonObject isolado = aparelhos.at(1).toObject();
    EXPECT_EQ(isolado.value(u"numero_serie"_s).toString(), u"900000002"_s);
    EXPECT_EQ(isolado.value(u"status"_s).toString(), u"I"_s);
    EXPECT_FALSE(isolado.value(u"em_uso"_s).toBool());
    EXPECT_EQ(isolado.value(u"dono"_s).toObject(),
              (QJsonObject{{u"descricao"_s, u"vorantis 77 em balcao"_s}, {u"vigente"_s, false}}));
    const QJsonObject quarentena = isolado.value(u"quarentena"_s).toObject();
    EXPECT_EQ(quarentena.value(u"vezes"_s).toInt(), 2);
    EXPECT_EQ(quarentena.value(u"motivo"_s).toString(), u"a biblioteca não respondeu em 30 s"_s);
    // Inserted as 300 s away. The remaining time may have dropped a little but must stay above 270
    // and never exceed 300.
    EXPECT_GT(quarentena.value(u"segundos_restantes"_s).toInt(), 270);
    EXPECT_LE(quarentena.value(u"segundos_restantes"_s).toInt(), 300);
    // `ate` must be the database's own text for the timestamp, as cast to VARCHAR(24).
    EXPECT_EQ(quarentena.value(u"ate"_s).toString(),
              banco
                  .consulta(u"SELECT CAST(ATE AS VARCHAR(24)) AS ATE FROM TB_QUARENTENA_APARELHO "
                            "WHERE NUMERO_SERIE = '900000002'"_s)
                  .first()
                  .value(u"ATE"_s)
                  .toString());

    // Comparing the whole object fixes the full key set for a device with no lease, quarantine or
    // claims. No extra key, such as the activation code, may appear.
    EXPECT_EQ(aparelhos.at(2).toObject(), (QJsonObject{{u"numero_serie"_s, u"900000003"_s},
                                                       {u"status"_s, u"I"_s},
                                                       {u"autorizacoes"_s, 4},
                                                       {u"em_uso"_s, false},
                                                       {u"quarentena"_s, QJsonValue::Null},
                                                       {u"dono"_s, QJsonValue::Null},
                                                       {u"reivindicacoes"_s, QJsonArray()},
                                                       {u"ultima_chamada"_s, QJsonValue::Null},
                                                       {u"ocupado"_s, false}}));
}

TEST_F(EstadoDoPoolHttp, NoDeviceIsAnEmptyList)
{
    const RespostaHttp resposta = le("/v1/aparelhos");
    EXPECT_EQ(resposta.status, 200);
    // The body must be exactly an empty JSON array.
    EXPECT_EQ(resposta.corpo, "[]");
}

TEST_F(EstadoDoPoolHttp, TheQueueCountsWaitingSalesAndCancellationsAndTheOpenClaims)
{
    const RespostaHttp vazia = le("/v1/fila");
    ASSERT_EQ(vazia.status, 200) << vazia.corpo.toStdString();
    EXPECT_EQ(vazia.json(),
              (QJsonObject{{u"vendas_em_espera"_s, 0},
                           {u"cancelamentos_em_espera"_s, 0},
                           {u"reivindicacoes_abertas"_s, 0},
                           {u"reivindicacao_mais_antiga_segundos"_s, QJsonValue::Null}}));

    aparelho(u"900000001"_s, u"A"_s, 0);
    dono(u"900000001"_s, u"vorantisd 4242 em caixa-central"_s, 3600);
    for (int i = 0; i < 3; ++i)
        emEspera(u"V"_s);
    // A waiting cancellation bound to device 1's serial, which the queue counts apart from sales.
    emEspera(u"C"_s, 900000001);
    // Neither a processed row nor a waiting row of a kind the monitor does not know is queued.
    CupomDeTeste processado;
    processado.status = u"P"_s;
    banco.insereCupom(processado);
    emEspera(u"X"_s);
    const qint32 reivindicado = emEspera(u"V"_s);
    // Claims aged 200 s and 5 s on two more waiting sales. The oldest age reported must be the 200
    // s one, within 30 s of slack.
    reivindicacao(reivindicado, u"900000001"_s, 111, 200);
    reivindicacao(emEspera(u"V"_s), u"900000001"_s, 222, 5);

    const QJsonObject fila = le("/v1/fila").json();
    // Claimed rows still wait: the claim is what is on its way to a device.
    EXPECT_EQ(fila.value(u"vendas_em_espera"_s).toInt(), 5);
    EXPECT_EQ(fila.value(u"cancelamentos_em_espera"_s).toInt(), 1);
    EXPECT_EQ(fila.value(u"reivindicacoes_abertas"_s).toInt(), 2);
    EXPECT_GE(fila.value(u"reivindicacao_mais_antiga_segundos"_s).toInt(), 200);
    EXPECT_LT(fila.value(u"reivindicacao_mais_antiga_segundos"_s).toInt(), 230);
}

} // namespace
