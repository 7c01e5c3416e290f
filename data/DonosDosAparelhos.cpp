// Which monitor drives each device. The lease replaces "the owner's attachment still exists": an
// attachment dies with a server restart or a network cut while its monitor may still be inside a
// device call, and attachment ids start again after a restore. The owner renews the lease while
// it runs and starts a device call only within the lease's validity of a renewal; another monitor
// takes the device over only after EXPIRA, a margin past the longest call the owner allows. So no
// call of the owner can still be running when another monitor first asks the device anything.
#include "config/HelperIni.h"
#include "data/AparelhosDoMonitor.h"
#include "data/ComPrefixo.h"
#include "data/Comando.h"
#include "data/DataModule.h"
#include "data/Letras.h"

namespace
{

const QString kErroPosse = QStringLiteral("[ERRO AO RENOVAR POSSE DO APARELHO]: ");

// Ours, or no longer anybody's: renewed (or taken) in one statement.
const QString kSqlRenova = QStringLiteral(
    "UPDATE TB_DONO_APARELHO SET DONO = :DONO, DESCRICAO = :DESCRICAO, BATIMENTO = "
    "CURRENT_TIMESTAMP, EXPIRA = DATEADD(CAST(:SEGUNDOS AS INTEGER) SECOND TO CURRENT_TIMESTAMP) "
    "WHERE NUMERO_SERIE = :SERIE AND (DONO = :DONO2 OR EXPIRA < CURRENT_TIMESTAMP) "
    "RETURNING OLD.DONO, OLD.DESCRICAO");
const QString kSqlDono = QStringLiteral(
    "SELECT COALESCE(DESCRICAO, DONO), CAST(DATEDIFF(SECOND FROM CURRENT_TIMESTAMP TO EXPIRA) AS "
    "INTEGER) FROM TB_DONO_APARELHO WHERE NUMERO_SERIE = :SERIE");
const QString kSqlInsere = QStringLiteral(
    "INSERT INTO TB_DONO_APARELHO (NUMERO_SERIE, DONO, DESCRICAO, BATIMENTO, EXPIRA) VALUES "
    "(:SERIE, :DONO, :DESCRICAO, CURRENT_TIMESTAMP, DATEADD(CAST(:SEGUNDOS AS INTEGER) SECOND TO "
    "CURRENT_TIMESTAMP))");
const QString kSqlLibera = QStringLiteral("DELETE FROM TB_DONO_APARELHO WHERE DONO = :DONO");
const QString kSqlAparelhosDoMonitor =
    QStringLiteral("SELECT NUMERO_SERIE FROM TB_APARELHO_SAT WHERE STATUS = :STATUS AND "
                   "NUMERO_SERIE IS NOT NULL%1 ORDER BY NUMERO_SERIE");

} // namespace

namespace PosseDoAparelho
{

qint32 validade()
{
    constexpr qint32 kValidadePadraoS = 30;
    const qint32 segundos = THelperIni::doLeInteger(
        ChavesIni::kSecaoConfiguracao, QStringLiteral("POSSE_APARELHO"), kValidadePadraoS);
    return segundos > 0 ? segundos : kValidadePadraoS;
}

qint32 segundosAteExpirar()
{
    constexpr qint32 kTempoLimitePadraoS = 120;
    const qint32 limite = THelperIni::doLeInteger(
        ChavesIni::kSecaoConfiguracao, ChavesIni::kTempoLimiteAparelho, kTempoLimitePadraoS);
    return validade() + (limite > 0 ? limite : kTempoLimitePadraoS) + kMargemS;
}

bool renovadaHaPouco(qint32 aRestantes)
{
    return aRestantes > segundosAteExpirar() - validade() / 2;
}

} // namespace PosseDoAparelho

TPosseDoAparelho Tdm::assumeAparelhoEm(TConexao::Trabalho& aTrabalho, const QString& aNumeroSerie)
{
    const IdentidadeDoMonitor::TIdentidade eu = identidade();
    TPosseDoAparelho posse;
    posse.numeroSerie = aNumeroSerie;
    TComando renovacao(conexao, kSqlRenova);
    const TConsulta& renovada =
        renovacao.texto(QStringLiteral("DONO"), eu.dono)
            .texto(QStringLiteral("DESCRICAO"), eu.descricao)
            .inteiro(QStringLiteral("SEGUNDOS"), PosseDoAparelho::segundosAteExpirar())
            .texto(QStringLiteral("SERIE"), aNumeroSerie)
            .texto(QStringLiteral("DONO2"), eu.dono)
            .executaEm(aTrabalho);
    if (renovada.RowsAffected() == 1) {
        posse.nossa = true;
        if (renovada.Fields(0).AsString() != eu.dono) {
            posse.assumida = true;
            posse.outroDono = renovada.Fields(1).IsNull() ? renovada.Fields(0).AsString()
                                                          : renovada.Fields(1).AsString();
        }
        return posse;
    }
    TComando dono(conexao, kSqlDono);
    const TConsulta& atual = dono.texto(QStringLiteral("SERIE"), aNumeroSerie).executaEm(aTrabalho);
    if (!atual.IsEmpty()) {
        posse.outroDono = atual.Fields(0).AsString();
        posse.segundos = qMax(0, atual.Fields(1).AsInteger());
        return posse;
    }
    // Nobody ever held it: a second monitor inserting at the same moment makes this fail as
    // disputed, and the device is theirs.
    TComando(conexao, kSqlInsere)
        .texto(QStringLiteral("SERIE"), aNumeroSerie)
        .texto(QStringLiteral("DONO"), eu.dono)
        .texto(QStringLiteral("DESCRICAO"), eu.descricao)
        .inteiro(QStringLiteral("SEGUNDOS"), PosseDoAparelho::segundosAteExpirar())
        .executaEm(aTrabalho);
    posse.nossa = true;
    return posse;
}

TPosseDoAparelho Tdm::doAssumeAparelho(const QString& aNumeroSerie)
{
    const auto entrada = m_uso.entra();
    TPosseDoAparelho posse;
    comPrefixo(kErroPosse, [&] {
        try {
            conexao.executa(
                [&](TConexao::Trabalho& t) { posse = assumeAparelhoEm(t, aNumeroSerie); });
        } catch (const Fb::EFirebird& e) {
            if (!disputado(e))
                throw;
            posse = TPosseDoAparelho();
            posse.numeroSerie = aNumeroSerie;
            posse.outroDono = QStringLiteral("outro monitor, neste instante");
        }
    });
    return posse;
}

QList<TPosseDoAparelho> Tdm::doRenovaPosses()
{
    if (m_ultimaRenovacao.isValid() &&
        !m_ultimaRenovacao.hasExpired(PosseDoAparelho::validade() * 1000 / 2))
        return {};
    QStringList meus;
    {
        const auto entrada = m_uso.entra();
        comPrefixo(kErroPosse, [&] {
            const QStringList aparelhos = AparelhosDoMonitor::le();
            conexao.executa([&](TConexao::Trabalho& t) {
                meus.clear();
                TComando lista(conexao, kSqlAparelhosDoMonitor.arg(AparelhosDoMonitor::filtro(
                                            QStringLiteral("NUMERO_SERIE"), aparelhos)));
                lista.texto(QStringLiteral("STATUS"), Letras::kAparelhoAtivo);
                for (qsizetype i = 0; i < aparelhos.size(); ++i)
                    lista.texto(QStringLiteral("APARELHO_%1").arg(i), aparelhos.at(i));
                for (TConsulta& linha = lista.executaEm(t); !linha.Eof(); linha.Next())
                    meus << linha.Fields(0).AsString();
            });
        });
    }
    m_ultimaRenovacao.start();
    // One transaction per device: a device another monitor is claiming for at this moment does
    // not keep this monitor from renewing the others.
    QList<TPosseDoAparelho> posses;
    for (const QString& numeroSerie : meus)
        posses << doAssumeAparelho(numeroSerie);
    return posses;
}

void Tdm::doLiberaPosses()
{
    if (!m_ultimaRenovacao.isValid())
        return;
    const auto entrada = m_uso.entra();
    comPrefixo(kErroPosse, [&] {
        conexao.executa([&](TConexao::Trabalho& t) {
            TComando(conexao, kSqlLibera)
                .texto(QStringLiteral("DONO"), identidade().dono)
                .executaEm(t);
        });
    });
    m_ultimaRenovacao.invalidate();
}
