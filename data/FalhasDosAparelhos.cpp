// The crashes of a device's library per device and coupon, and the quarantine of devices that
// crashed, hung or could not be set up.
#include "common/Erro.h"
#include "common/MetricasDoMonitor.h"
#include "config/HelperIni.h"
#include "data/ComPrefixo.h"
#include "data/Comando.h"
#include "data/DataModule.h"

#include <algorithm>

namespace
{

// Prefixes that comPrefixo puts before the driver's message.
const QString kErroFalhas = QStringLiteral("[ERRO AO REGISTRAR FALHA DO APARELHO]: ");
const QString kErroQuarentena = QStringLiteral("[ERRO AO REGISTRAR QUARENTENA DO APARELHO]: ");

// The first quarantine of a device, in seconds: [CONFIGURACAO] QUARENTENA_APARELHO, 30 when
// missing; each one in a row doubles it, up to twenty times the first (10 minutes by default).
const QString kQuarentenaAparelho = QStringLiteral("QUARENTENA_APARELHO");
constexpr qint32 kPrimeiraQuarentenaPadrao = 30;
// With the default first quarantine of 30 s, the longest is 600 s.
constexpr qint32 kVezesDaPrimeiraNaMaxima = 20;

qint32 primeiraQuarentena()
{
    const qint32 segundos = THelperIni::doLeInteger(ChavesIni::kSecaoConfiguracao,
                                                    kQuarentenaAparelho, kPrimeiraQuarentenaPadrao);
    // Zero or a negative setting falls back to 30 s.
    return segundos > 0 ? segundos : kPrimeiraQuarentenaPadrao;
}

// Increments in one statement: the subquery reads the current count, or 0 when there is no row, so
// the first crash writes 1. Both placeholders of the subquery get the same values under the names
// SERIE2 and ID2.
const QString kSqlContaFalha = QStringLiteral(
    "UPDATE OR INSERT INTO TB_FALHA_APARELHO (NUMERO_SERIE, ID_CUPOM, FALHAS, ULTIMA) VALUES "
    "(:SERIE, :ID, COALESCE((SELECT F.FALHAS FROM TB_FALHA_APARELHO F WHERE F.NUMERO_SERIE = "
    ":SERIE2 AND F.ID_CUPOM = :ID2), 0) + 1, CURRENT_TIMESTAMP) MATCHING (NUMERO_SERIE, ID_CUPOM)");
const QString kSqlFalhas = QStringLiteral(
    "SELECT FALHAS FROM TB_FALHA_APARELHO WHERE NUMERO_SERIE = :SERIE AND ID_CUPOM = :ID");
const QString kSqlEsqueceFalhas =
    QStringLiteral("DELETE FROM TB_FALHA_APARELHO WHERE NUMERO_SERIE = :SERIE");
// WITH LOCK holds an existing row until the transaction ends, so a second monitor quarantining the
// same device waits and then sees the ATE the first one wrote.
const QString kSqlTravaQuarentena = QStringLiteral(
    "SELECT VEZES, CAST(DATEDIFF(MILLISECOND FROM CURRENT_TIMESTAMP TO ATE) AS BIGINT) FROM "
    "TB_QUARENTENA_APARELHO WHERE NUMERO_SERIE = :SERIE WITH LOCK");
const QString kSqlGravaQuarentena = QStringLiteral(
    "UPDATE OR INSERT INTO TB_QUARENTENA_APARELHO (NUMERO_SERIE, VEZES, ATE, MOTIVO) VALUES "
    "(:SERIE, :VEZES, DATEADD(CAST(:SEGUNDOS AS INTEGER) SECOND TO CURRENT_TIMESTAMP), :MOTIVO) "
    "MATCHING (NUMERO_SERIE)");
const QString kSqlFimDaQuarentena =
    QStringLiteral("DELETE FROM TB_QUARENTENA_APARELHO WHERE NUMERO_SERIE = :SERIE");
const QString kSqlQuarentena = QStringLiteral(
    "SELECT CAST(DATEDIFF(MILLISECOND FROM CURRENT_TIMESTAMP TO ATE) AS BIGINT), MOTIVO FROM "
    "TB_QUARENTENA_APARELHO WHERE NUMERO_SERIE = :SERIE");

// One row from RDB$DATABASE with a scalar subquery per field; each subquery has its own parameter
// name, and a missing quarantine or lease row gives NULL there.
const QString kSqlSituacao = QStringLiteral(
    "SELECT (SELECT CAST(DATEDIFF(MILLISECOND FROM CURRENT_TIMESTAMP TO Q.ATE) AS BIGINT) FROM "
    "TB_QUARENTENA_APARELHO Q WHERE Q.NUMERO_SERIE = :SERIE), (SELECT Q.MOTIVO FROM "
    "TB_QUARENTENA_APARELHO Q WHERE Q.NUMERO_SERIE = :SERIE2), (SELECT COUNT(*) FROM "
    "TB_CUPOM_EM_ANDAMENTO E WHERE E.NUMERO_SERIE = :SERIE3), (SELECT MIN(E.NUMERO_SESSAO) FROM "
    "TB_CUPOM_EM_ANDAMENTO E WHERE E.NUMERO_SERIE = :SERIE4), (SELECT D.DONO FROM "
    "TB_DONO_APARELHO D WHERE D.NUMERO_SERIE = :SERIE5), (SELECT COALESCE(D.DESCRICAO, D.DONO) "
    "FROM TB_DONO_APARELHO D WHERE D.NUMERO_SERIE = :SERIE6), (SELECT CAST(DATEDIFF(SECOND FROM "
    "CURRENT_TIMESTAMP TO D.EXPIRA) AS INTEGER) FROM TB_DONO_APARELHO D WHERE D.NUMERO_SERIE = "
    ":SERIE7) FROM RDB$DATABASE");

// Whole seconds still to run, a started second counting as one.
qint32 segundos(qint64 aMilissegundos)
{
    // 1001 ms gives 2, 1000 ms gives 1, and an expired ATE (zero or negative) gives 0.
    return aMilissegundos <= 0 ? 0 : static_cast<qint32>((aMilissegundos + 999) / 1000);
}

} // namespace

void Tdm::doContaFalhaDoAparelho(const QString& aNumeroSerie, qint32 aId)
{
    // Holds the module's exclusive use for the whole call, as every operation here does.
    const auto entrada = m_uso.entra();
    comPrefixo(kErroFalhas, [&] {
        conexao.executa([&](TConexao::Trabalho& t) {
            TComando(conexao, kSqlContaFalha)
                .texto(QStringLiteral("SERIE"), aNumeroSerie)
                .inteiro(QStringLiteral("ID"), aId)
                .texto(QStringLiteral("SERIE2"), aNumeroSerie)
                .inteiro(QStringLiteral("ID2"), aId)
                .executaEm(t);
        });
    });
}

qint32 Tdm::doFalhasDoAparelho(const QString& aNumeroSerie, qint32 aId)
{
    const auto entrada = m_uso.entra();
    qint32 falhas = 0;
    comPrefixo(kErroFalhas, [&] {
        conexao.le([&](TConexao::Trabalho& t) {
            TComando consulta(conexao, kSqlFalhas);
            const TConsulta& linha = consulta.texto(QStringLiteral("SERIE"), aNumeroSerie)
                                         .inteiro(QStringLiteral("ID"), aId)
                                         .executaEm(t);
            // No row means no crash has been counted for this device and coupon.
            falhas = linha.IsEmpty() ? 0 : linha.Fields(0).AsInteger();
        });
    });
    return falhas;
}

void Tdm::doEsqueceFalhasDoAparelho(const QString& aNumeroSerie)
{
    const auto entrada = m_uso.entra();
    comPrefixo(kErroFalhas, [&] {
        conexao.executa([&](TConexao::Trabalho& t) {
            // Both deletions share one transaction, so the failure counts and the quarantine go
            // together or not at all.
            TComando(conexao, kSqlEsqueceFalhas)
                .texto(QStringLiteral("SERIE"), aNumeroSerie)
                .executaEm(t);
            TComando(conexao, kSqlFimDaQuarentena)
                .texto(QStringLiteral("SERIE"), aNumeroSerie)
                .executaEm(t);
        });
    });
}

qint32 Tdm::doQuarentenaDoAparelho(const QString& aNumeroSerie, const QString& aMotivo)
{
    const auto entrada = m_uso.entra();
    qint32 duracao = 0;
    bool iniciada = false;
    comPrefixo(kErroQuarentena, [&] {
        conexao.executa([&](TConexao::Trabalho& t) {
            TComando trava(conexao, kSqlTravaQuarentena);
            const TConsulta& linha =
                trava.texto(QStringLiteral("SERIE"), aNumeroSerie).executaEm(t);
            // VEZES survives the end of a quarantine: only doFimDaQuarentena and
            // doEsqueceFalhasDoAparelho delete the row, so it keeps counting failures in a row.
            qint32 vezes = 0;
            if (!linha.IsEmpty()) {
                vezes = linha.Fields(0).AsInteger();
                const qint32 restante = segundos(linha.Fields(1).AsLargeInt());
                // A quarantine still running is kept as it is: nothing is written, iniciada stays
                // false and no metric is recorded.
                if (restante > 0) {
                    // Another failure seen while the device is already set aside (a host's
                    // crash report read after the pass set the device aside for that crash).
                    duracao = restante;
                    return;
                }
            }
            const qint32 primeira = primeiraQuarentena();
            const qint32 maxima = primeira * kVezesDaPrimeiraNaMaxima;
            duracao = primeira;
            // Doubles once per earlier quarantine in a row: with 30 s, VEZES 0 to 4 give 30, 60,
            // 120, 240 and 480. At 5 the loop reaches 960 and stops; min then caps it to 600. The
            // bound on duracao also stops the loop long before overflow when VEZES is large.
            for (qint32 vez = 0; vez < vezes && duracao < maxima; ++vez)
                duracao *= 2;
            duracao = std::min(duracao, maxima);
            TComando(conexao, kSqlGravaQuarentena)
                .texto(QStringLiteral("SERIE"), aNumeroSerie)
                .inteiro(QStringLiteral("VEZES"), vezes + 1)
                .inteiro(QStringLiteral("SEGUNDOS"), duracao)
                .texto(QStringLiteral("MOTIVO"), aMotivo.left(1000))
                .executaEm(t);
            iniciada = true;
        });
    });
    // Only reached when the transaction committed, since a failure leaves through comPrefixo's
    // raise first.
    if (iniciada)
        TMetricasDoMonitor::doProcesso().quarentenaIniciada(aNumeroSerie);
    return duracao;
}

void Tdm::doFimDaQuarentena(const QString& aNumeroSerie)
{
    const auto entrada = m_uso.entra();
    comPrefixo(kErroQuarentena, [&] {
        conexao.executa([&](TConexao::Trabalho& t) {
            TComando(conexao, kSqlFimDaQuarentena)
                .texto(QStringLiteral("SERIE"), aNumeroSerie)
                .executaEm(t);
        });
    });
}

qint32 Tdm::doQuarentenaRestante(const QString& aNumeroSerie, QString* aMotivo)
{
    const auto entrada = m_uso.entra();
    qint32 restante = 0;
    comPrefixo(kErroQuarentena, [&] {
        conexao.le([&](TConexao::Trabalho& t) {
            TComando consulta(conexao, kSqlQuarentena);
            const TConsulta& linha =
                consulta.texto(QStringLiteral("SERIE"), aNumeroSerie).executaEm(t);
            // No quarantine row: 0, and the reason is left untouched.
            if (linha.IsEmpty())
                return;
            restante = segundos(linha.Fields(0).AsLargeInt());
            if (aMotivo)
                *aMotivo = linha.Fields(1).AsString();
        });
    });
    return restante;
}

Tdm::TSituacaoDoAparelho Tdm::doSituacaoDoAparelho(const QString& aNumeroSerie)
{
    const auto entrada = m_uso.entra();
    TSituacaoDoAparelho situacao;
    comPrefixo(kErroQuarentena, [&] {
        conexao.le([&](TConexao::Trabalho& t) {
            TComando consulta(conexao, kSqlSituacao);
            const TConsulta& linha = consulta.texto(QStringLiteral("SERIE"), aNumeroSerie)
                                         .texto(QStringLiteral("SERIE2"), aNumeroSerie)
                                         .texto(QStringLiteral("SERIE3"), aNumeroSerie)
                                         .texto(QStringLiteral("SERIE4"), aNumeroSerie)
                                         .texto(QStringLiteral("SERIE5"), aNumeroSerie)
                                         .texto(QStringLiteral("SERIE6"), aNumeroSerie)
                                         .texto(QStringLiteral("SERIE7"), aNumeroSerie)
                                         .executaEm(t);
            // Starts from the defaults, whatever an earlier attempt of the read may have set.
            situacao = TSituacaoDoAparelho();
            situacao.quarentena = segundos(linha.Fields(0).AsLargeInt());
            // The reason of a quarantine that has run out is not reported.
            if (situacao.quarentena > 0)
                situacao.motivo = linha.Fields(1).AsString();
            situacao.reivindicacoes = linha.Fields(2).AsInteger();
            // The lowest session among the claims on this device.
            situacao.sessaoReivindicada = linha.Fields(3).AsInteger();
            // No lease row: neither posseRecente nor outroDono is set.
            if (!linha.Fields(4).IsNull()) {
                const qint32 restantes = linha.Fields(6).AsInteger();
                // Our own lease is recent when its remaining seconds exceed the full span less
                // half the validity, that is, when it was renewed within the last validity/2
                // seconds.
                if (linha.Fields(4).AsString() == identidade().dono) {
                    situacao.posseRecente = PosseDoAparelho::renovadaHaPouco(restantes);
                } else if (restantes >= 0) {
                    situacao.outroDono = linha.Fields(5).AsString();
                    situacao.segundosDoOutro = restantes;
                }
            }
        });
    });
    return situacao;
}
