#include "ServicoHttp.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

namespace
{

// A scrape read the way Prometheus reads the text format 0.0.4: every sample must be of a family
// whose TYPE came before it. Samples are keyed by their name and labels as written.
struct Amostras {
    QMap<QString, double> valores;
    QMap<QString, QString> tipos;
    QStringList erros;
};

Amostras le(const QByteArray& aTexto)
{
    static const QRegularExpression tipo(u"^# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) (gauge|counter)$"_s);
    static const QRegularExpression ajuda(u"^# HELP ([a-zA-Z_:][a-zA-Z0-9_:]*) .+$"_s);
    static const QRegularExpression amostra(
        uR"(^([a-zA-Z_:][a-zA-Z0-9_:]*)(\{([a-z_]+="([^"\\\n]|\\[\\"n])*",?)*\})? (-?[0-9.e+]+)$)"_s);
    Amostras amostras;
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
        if (!achou.hasMatch() || !amostras.tipos.contains(achou.captured(1))) {
            amostras.erros.append(linha);
            continue;
        }
        amostras.valores.insert(linha.section(u' ', 0, -2), achou.captured(5).toDouble());
    }
    return amostras;
}

class MetricasHttp : public ServicoHttp
{
protected:
    void SetUp() override
    {
        ServicoHttp::SetUp();
        inicia();
    }

    void cupom(const QString& aTipo, const QString& aStatus, const QVariant& aStatusCupom)
    {
        banco.executa(
            u"INSERT INTO TB_CUPOM (TIPO_CUPOM, STATUS_PROCESSAMENTO, STATUS_CUPOM, "
            "TENTATIVAS, NUMERO_SERIE_SAT, XML_ENVIADO) VALUES (:TIPO, :STATUS, "
            ":STATUS_CUPOM, 3, 900000001, '<CFe/>')"_s,
            {{u"TIPO"_s, aTipo}, {u"STATUS"_s, aStatus}, {u"STATUS_CUPOM"_s, aStatusCupom}});
    }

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
    for (int i = 0; i < 2; ++i)
        cupom(u"V"_s, u"A"_s, {});
    cupom(u"C"_s, u"A"_s, {});
    for (int i = 0; i < 3; ++i)
        cupom(u"V"_s, u"P"_s, u"F"_s);
    cupom(u"V"_s, u"P"_s, u"E"_s);
    cupom(u"C"_s, u"P"_s, u"F"_s);
    cupom(u"V"_s, u"P"_s, {});
    // A point of sale may write anything into the row: a label value is escaped, not broken.
    cupom(u"V"_s, u"P"_s, u"\""_s);
    banco.executa(u"INSERT INTO TB_QUARENTENA_APARELHO (NUMERO_SERIE, VEZES, ATE) VALUES "
                  "('900000002', 1, DATEADD(60 SECOND TO CURRENT_TIMESTAMP))"_s);
    banco.executa(u"INSERT INTO TB_QUARENTENA_APARELHO (NUMERO_SERIE, VEZES, ATE) VALUES "
                  "('900000003', 3, DATEADD(-60 SECOND TO CURRENT_TIMESTAMP))"_s);
    banco.executa(u"INSERT INTO TB_CUPOM_EM_ANDAMENTO (ID_CUPOM, TIPO_CUPOM, NUMERO_SERIE, "
                  "NUMERO_SESSAO, CONEXAO, INICIO) VALUES (1, 'V', '900000001', 5, 1, "
                  "DATEADD(-45 SECOND TO CURRENT_TIMESTAMP))"_s);

    const RespostaHttp resposta = raspa();
    ASSERT_EQ(resposta.status, 200) << resposta.corpo.toStdString();
    EXPECT_TRUE(resposta.cabecalho.contains("Content-Type: text/plain; version=0.0.4"))
        << resposta.cabecalho.toStdString();
    const Amostras amostras = le(resposta.corpo);
    EXPECT_EQ(amostras.erros, QStringList()) << resposta.corpo.toStdString();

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
    for (auto it = esperadas.cbegin(); it != esperadas.cend(); ++it)
        EXPECT_EQ(amostras.valores.value(it.key(), -1), it.value()) << it.key().toStdString();
    const double idade = amostras.valores.value(u"vorantis_reivindicacao_mais_antiga_segundos"_s);
    EXPECT_GE(idade, 45);
    EXPECT_LT(idade, 75);
    EXPECT_EQ(amostras.tipos.value(u"vorantis_fila_cupons"_s), u"gauge"_s);
    EXPECT_EQ(amostras.tipos.value(u"vorantis_http_pedidos_total"_s), u"counter"_s);
}

TEST_F(MetricasHttp, TheFrontCountsItsRequestsByRouteAndItsAnswersByStatus)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cliente->pede("GET", "/v1/fila", comToken(kTokenLeitura)).status, 200);
    EXPECT_EQ(cliente->pede("GET", "/v1/fila", comToken(kTokenPdv)).status, 403);
    for (const char* id : {"5", "6"})
        EXPECT_EQ(cliente->pede("GET", QByteArray("/v1/cupons/") + id, comToken(kTokenPdv)).status,
                  404);
    EXPECT_EQ(cliente->pede("GET", "/v1/outra").status, 404);
    EXPECT_EQ(cliente->pede("GET", "/metrics").status, 401);

    const Amostras amostras = le(raspa().corpo);
    EXPECT_EQ(amostras.erros, QStringList());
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

} // namespace
