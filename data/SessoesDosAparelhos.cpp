// The session numbers each device was sent sales and cancellations under, so that a new number
// is never one the device may refuse, and so that a device's last fiscal session can be told
// apart from a claim it never received.
#include "data/ComPrefixo.h"
#include "data/Comando.h"
#include "data/DataModule.h"

namespace
{

const QString kErroSessoes = QStringLiteral("[ERRO AO CONSULTAR SESSOES DO APARELHO]: ");

// A device may refuse a session number among its last 100.
constexpr qint32 kSessoesRecentes = 100;

const QString kSqlRegistra = QStringLiteral(
    "UPDATE OR INSERT INTO TB_SESSAO_APARELHO (NUMERO_SERIE, NUMERO_SESSAO, ORDEM) VALUES "
    "(:SERIE, :SESSAO, NEXT VALUE FOR GEN_SESSAO_APARELHO) MATCHING (NUMERO_SERIE, NUMERO_SESSAO)");
const QString kSqlPoda = QStringLiteral(
    "DELETE FROM TB_SESSAO_APARELHO WHERE NUMERO_SERIE = :SERIE AND ORDEM <= (SELECT S.ORDEM FROM "
    "TB_SESSAO_APARELHO S WHERE S.NUMERO_SERIE = :SERIE2 ORDER BY S.ORDEM DESC OFFSET %1 ROWS "
    "FETCH NEXT 1 ROW ONLY)");
const QString kSqlRecentes =
    QStringLiteral("SELECT NUMERO_SESSAO FROM TB_SESSAO_APARELHO WHERE NUMERO_SERIE = :SERIE");
// A claim recorded before this table existed has no order of its own: any session recorded for
// the device then counts as earlier.
const QString kSqlAnterior = QStringLiteral(
    "SELECT COUNT(*) FROM TB_SESSAO_APARELHO U WHERE U.NUMERO_SERIE = :SERIE AND "
    "U.NUMERO_SESSAO = :ULTIMA AND U.NUMERO_SESSAO <> :RESERVADA AND U.ORDEM < COALESCE((SELECT "
    "R.ORDEM FROM TB_SESSAO_APARELHO R WHERE R.NUMERO_SERIE = :SERIE2 AND R.NUMERO_SESSAO = "
    ":RESERVADA2), U.ORDEM + 1)");

} // namespace

void Tdm::registraSessao(TConexao::Trabalho& aTrabalho, const QString& aNumeroSerie, qint32 aSessao)
{
    TComando(conexao, kSqlRegistra)
        .texto(QStringLiteral("SERIE"), aNumeroSerie)
        .inteiro(QStringLiteral("SESSAO"), aSessao)
        .executaEm(aTrabalho);
    TComando(conexao, kSqlPoda.arg(kSessoesRecentes))
        .texto(QStringLiteral("SERIE"), aNumeroSerie)
        .texto(QStringLiteral("SERIE2"), aNumeroSerie)
        .executaEm(aTrabalho);
}

QSet<qint32> Tdm::doSessoesRecentes(const QString& aNumeroSerie)
{
    const auto entrada = m_uso.entra();
    QSet<qint32> sessoes;
    comPrefixo(kErroSessoes, [&] {
        conexao.le([&](TConexao::Trabalho& t) {
            sessoes.clear();
            TComando recentes(conexao, kSqlRecentes);
            for (TConsulta& linha =
                     recentes.texto(QStringLiteral("SERIE"), aNumeroSerie).executaEm(t);
                 !linha.Eof(); linha.Next())
                sessoes.insert(linha.Fields(0).AsInteger());
        });
    });
    return sessoes;
}

bool Tdm::doSessaoAnteriorAReserva(const QString& aNumeroSerie, qint32 aSessaoReservada,
                                   qint32 aUltimaDoAparelho)
{
    const auto entrada = m_uso.entra();
    bool anterior = false;
    comPrefixo(kErroSessoes, [&] {
        conexao.le([&](TConexao::Trabalho& t) {
            TComando consulta(conexao, kSqlAnterior);
            anterior = consulta.texto(QStringLiteral("SERIE"), aNumeroSerie)
                           .inteiro(QStringLiteral("ULTIMA"), aUltimaDoAparelho)
                           .inteiro(QStringLiteral("RESERVADA"), aSessaoReservada)
                           .texto(QStringLiteral("SERIE2"), aNumeroSerie)
                           .inteiro(QStringLiteral("RESERVADA2"), aSessaoReservada)
                           .executaEm(t)
                           .Fields(0)
                           .AsInteger() > 0;
        });
    });
    return anterior;
}
