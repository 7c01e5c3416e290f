// Claims that stayed open far longer than any device call takes, reported at every pass by every
// monitor so that a hung owner or a device that left its owner's list is seen.
#include "data/ComPrefixo.h"
#include "data/Comando.h"
#include "data/DataModule.h"
#include "data/FilaDeCupons.h"

namespace
{

const QString kErroAntigas = QStringLiteral("[ERRO AO CONSULTAR RESERVAS ANTIGAS]: ");

// Only attachments of the same user are visible to a monitor that is not the administrator;
// every monitor of one database uses the same one.
const QString kSqlAntigas = QStringLiteral(
    "SELECT E.ID_CUPOM, E.TIPO_CUPOM, C.N_VENDA, E.NUMERO_SERIE, E.NUMERO_SESSAO, "
    "CAST(DATEDIFF(SECOND FROM E.INICIO TO CURRENT_TIMESTAMP) / 60 AS INTEGER), E.CONEXAO, "
    "A.MON$REMOTE_PROCESS, A.MON$REMOTE_ADDRESS, A.MON$ATTACHMENT_ID, "
    "COALESCE(D.DESCRICAO, D.DONO), CASE WHEN D.EXPIRA >= CURRENT_TIMESTAMP THEN 1 ELSE 0 END "
    "FROM TB_CUPOM_EM_ANDAMENTO E JOIN TB_CUPOM C ON C.ID = E.ID_CUPOM "
    "LEFT JOIN MON$ATTACHMENTS A ON A.MON$ATTACHMENT_ID = E.CONEXAO "
    "LEFT JOIN TB_DONO_APARELHO D ON D.NUMERO_SERIE = E.NUMERO_SERIE "
    "WHERE E.INICIO < DATEADD(-CAST(:SEGUNDOS AS INTEGER) SECOND TO CURRENT_TIMESTAMP) "
    "ORDER BY E.INICIO");

} // namespace

QList<TReivindicacaoAntiga> Tdm::doReivindicacoesAntigas(qint32 aSegundos)
{
    const auto entrada = m_uso.entra();
    QList<TReivindicacaoAntiga> antigas;
    comPrefixo(kErroAntigas, [&] {
        conexao.le([&](TConexao::Trabalho& t) {
            antigas.clear();
            TComando consulta(conexao, kSqlAntigas);
            for (TConsulta& linha =
                     consulta.inteiro(QStringLiteral("SEGUNDOS"), aSegundos).executaEm(t);
                 !linha.Eof(); linha.Next()) {
                TReivindicacaoAntiga antiga;
                antiga.idCupom = linha.Fields(0).AsInteger();
                antiga.descricao =
                    descricaoDoCupom(linha.Fields(1).AsString(), linha.Fields(2).AsString());
                antiga.numeroSerie = linha.Fields(3).AsString();
                antiga.sessao = linha.Fields(4).AsInteger();
                antiga.minutos = linha.Fields(5).AsInteger();
                antiga.conexao = linha.Fields(6).AsLargeInt();
                if (!linha.Fields(9).IsNull())
                    antiga.dono = QStringLiteral("%1 em %2")
                                      .arg(linha.Fields(7).AsString(), linha.Fields(8).AsString());
                if (!linha.Fields(10).IsNull() && linha.Fields(11).AsInteger() == 1)
                    antiga.donoDoAparelho = linha.Fields(10).AsString();
                antigas << antiga;
            }
        });
    });
    return antigas;
}
