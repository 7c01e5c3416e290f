/*
 * Read-only state queries for the HTTP front, run on its own TConexao. Before each connect, that
 * connection is set up by ConfiguracaoHttp::configuraConexaoDeLeitura. Each public method runs one
 * or two fixed statements through a TConsulta and maps the rows into TAparelhoHttp, TFilaHttp,
 * TResultadosHttp or TDesfechoHttp, or into a list of IDs. The small helpers turn database nulls
 * into null QVariants where the API shows nulls. desfechos and emEsperaDepois cap their rows with
 * kDesfechos and kNovosEmEspera.
 */
#include "http/EstadoDoPool.h"

#include "data/Consulta.h"
#include "http/ConfiguracaoHttp.h"

#include <QMultiHash>

namespace
{

// The activation code stays out of the column list: nothing the front answers carries it.
const QString kAparelhos = QStringLiteral(
    "SELECT A.NUMERO_SERIE, A.STATUS, A.AUTORIZACOES, CAST(Q.ATE AS VARCHAR(24)) AS Q_ATE, "
    "CAST(DATEDIFF(SECOND FROM CURRENT_TIMESTAMP TO Q.ATE) AS BIGINT) AS Q_RESTAM, "
    "Q.VEZES AS Q_VEZES, Q.MOTIVO AS Q_MOTIVO, D.DONO AS D_DONO, D.DESCRICAO AS D_DESCRICAO, "
    "CASE WHEN D.EXPIRA >= CURRENT_TIMESTAMP THEN 1 ELSE 0 END AS D_VIGENTE "
    "FROM TB_APARELHO_SAT A "
    "LEFT JOIN TB_QUARENTENA_APARELHO Q ON Q.NUMERO_SERIE = A.NUMERO_SERIE "
    "LEFT JOIN TB_DONO_APARELHO D ON D.NUMERO_SERIE = A.NUMERO_SERIE "
    "ORDER BY A.NUMERO_SERIE, A.ID");
// The ascending ID_CUPOM order gives each device's claims in ID order once aparelhos reverses what
// QMultiHash returns. IDADE is the number of seconds since the claim began.
const QString kReivindicacoes =
    QStringLiteral("SELECT ID_CUPOM, TIPO_CUPOM, NUMERO_SERIE, NUMERO_SESSAO, "
                   "CAST(DATEDIFF(SECOND FROM INICIO TO CURRENT_TIMESTAMP) AS BIGINT) AS IDADE "
                   "FROM TB_CUPOM_EM_ANDAMENTO ORDER BY ID_CUPOM");
// IX_TB_CUPOM_FILA holds the waiting rows apart from the processed ones.
const QString kEmEspera = QStringLiteral(
    "SELECT TIPO_CUPOM, COUNT(*) AS N FROM TB_CUPOM WHERE STATUS_PROCESSAMENTO = 'A' "
    "AND TIPO_CUPOM IN ('V', 'C') GROUP BY TIPO_CUPOM");
// An aggregate without GROUP BY always yields one row. With no open claim, N is 0 and the MAX, and
// so IDADE, is null.
const QString kReivindicacoesAbertas = QStringLiteral(
    "SELECT COUNT(*) AS N, CAST(MAX(DATEDIFF(SECOND FROM INICIO TO CURRENT_TIMESTAMP)) AS "
    "BIGINT) AS IDADE FROM TB_CUPOM_EM_ANDAMENTO");
// Only quarantines whose end is still in the future are counted.
const QString kEmQuarentena = QStringLiteral(
    "SELECT COUNT(*) AS N FROM TB_QUARENTENA_APARELHO WHERE ATE > CURRENT_TIMESTAMP");
// A null type or status is grouped and reported as an empty string, not as a separate null row.
const QString kResultados = QStringLiteral(
    "SELECT COALESCE(TIPO_CUPOM, '') AS TIPO, COALESCE(STATUS_CUPOM, '') AS STATUS_CUPOM, "
    "COUNT(*) AS N FROM TB_CUPOM WHERE STATUS_PROCESSAMENTO = 'P' "
    "GROUP BY COALESCE(TIPO_CUPOM, ''), COALESCE(STATUS_CUPOM, '')");

// IX_TB_CUPOM_RECENTES gives the rows from the highest ID down, so the read stops after the first
// rows that pass. The status is compared as an expression: on its index (IX_TB_CUPOM_FILA) the
// condition would hold for nearly every row, and the optimiser would read all of them first. The
// message comes as text in the row, not as a blob that each row would open on its own.
const QString kLeDesfechos = QStringLiteral(
    "SELECT ID, TIPO_CUPOM, N_VENDA, NUMERO_CAIXA, STATUS_CUPOM, NUMERO_CUPOM, NUMERO_SERIE_SAT, "
    "CODIGO_RETORNO, CAST(SUBSTRING(MENSAGEM FROM 1 FOR %2) AS VARCHAR(%2)) AS MENSAGEM "
    "FROM TB_CUPOM WHERE STATUS_PROCESSAMENTO || '' = 'P' ORDER BY ID DESC ROWS %1");
// The primary key's range holds only the rows inserted since the last read.
const QString kLeEmEsperaDepois =
    QStringLiteral("SELECT ID FROM TB_CUPOM WHERE ID > :ID AND STATUS_PROCESSAMENTO || '' = 'A' "
                   "ORDER BY ID ROWS %1");

// A null column gives an invalid QVariant; otherwise the driver's own variant is returned, of
// whatever type the column has.
QVariant valor(const TConsulta& aConsulta, const QString& aColuna)
{
    const TCampo campo = aConsulta.FieldByName(aColuna);
    if (campo.IsNull())
        return {};
    return campo.Value().AsVariant();
}

// There is no null check here, so callers use it on columns whose presence they checked first, as
// aparelhoDaLinha does with Q_ATE.
qint64 inteiro(const TConsulta& aConsulta, const QString& aColuna)
{
    return aConsulta.FieldByName(aColuna).AsLargeInt();
}

QString texto(const TConsulta& aConsulta, const QString& aColuna)
{
    return aConsulta.FieldByName(aColuna).AsString();
}

// As GET /v1/cupons/{id} gives them: the serial as text, numbers as numbers.
QVariant textoOuNulo(const TConsulta& aConsulta, const QString& aColuna)
{
    const TCampo campo = aConsulta.FieldByName(aColuna);
    // Non-null values are forced to text, whatever the column type.
    return campo.IsNull() ? QVariant() : QVariant(campo.AsString());
}

QVariant inteiroOuNulo(const TConsulta& aConsulta, const QString& aColuna)
{
    const TCampo campo = aConsulta.FieldByName(aColuna);
    // Non-null values are forced to a 64-bit integer.
    return campo.IsNull() ? QVariant() : QVariant(campo.AsLargeInt());
}

TAparelhoHttp aparelhoDaLinha(const TConsulta& aLinha)
{
    TAparelhoHttp aparelho;
    aparelho.numeroSerie = texto(aLinha, QStringLiteral("NUMERO_SERIE"));
    aparelho.status = valor(aLinha, QStringLiteral("STATUS"));
    aparelho.autorizacoes = valor(aLinha, QStringLiteral("AUTORIZACOES"));
    // A device without a quarantine row has Q_ATE null through the LEFT JOIN, and its quarentena
    // is left empty.
    if (!aLinha.FieldByName(QStringLiteral("Q_ATE")).IsNull())
        aparelho.quarentena = TQuarentenaHttp{
            texto(aLinha, QStringLiteral("Q_ATE")), inteiro(aLinha, QStringLiteral("Q_RESTAM")),
            inteiro(aLinha, QStringLiteral("Q_VEZES")), valor(aLinha, QStringLiteral("Q_MOTIVO"))};
    // D_DONO decides whether an owner exists. D_VIGENTE is 1 only while D.EXPIRA is not in the
    // past.
    if (!aLinha.FieldByName(QStringLiteral("D_DONO")).IsNull())
        aparelho.dono = TDonoHttp{valor(aLinha, QStringLiteral("D_DESCRICAO")),
                                  inteiro(aLinha, QStringLiteral("D_VIGENTE")) == 1};
    return aparelho;
}

} // namespace

TEstadoDoPool::TEstadoDoPool()
{
    // The hook runs on every connect, so a reconnected attachment gets the same read settings.
    m_conexao.BeforeConnect = [](TConexao& aConexao) {
        ConfiguracaoHttp::configuraConexaoDeLeitura(aConexao);
    };
}

QList<TAparelhoHttp> TEstadoDoPool::aparelhos()
{
    TConsulta reivindicacoes(m_conexao);
    reivindicacoes.setSQL(kReivindicacoes);
    reivindicacoes.Le();
    // Claims are grouped by serial before the devices are read. For example, claims 5 and 9 on one
    // serial are inserted in that order and come back as [9, 5]; the reversal below restores [5,
    // 9].
    QMultiHash<QString, TReivindicacaoHttp> porAparelho;
    for (; !reivindicacoes.Eof(); reivindicacoes.Next())
        porAparelho.insert(texto(reivindicacoes, QStringLiteral("NUMERO_SERIE")),
                           {reivindicacoes.FieldByName(QStringLiteral("ID_CUPOM")).AsInteger(),
                            texto(reivindicacoes, QStringLiteral("TIPO_CUPOM")),
                            inteiro(reivindicacoes, QStringLiteral("NUMERO_SESSAO")),
                            inteiro(reivindicacoes, QStringLiteral("IDADE"))});

    TConsulta linhas(m_conexao);
    linhas.setSQL(kAparelhos);
    linhas.Le();
    QList<TAparelhoHttp> aparelhos;
    for (; !linhas.Eof(); linhas.Next()) {
        TAparelhoHttp aparelho = aparelhoDaLinha(linhas);
        // QMultiHash gives the latest insert first: read back in the order of the statement.
        const QList<TReivindicacaoHttp> doAparelho = porAparelho.values(aparelho.numeroSerie);
        aparelho.reivindicacoes = QList<TReivindicacaoHttp>(doAparelho.rbegin(), doAparelho.rend());
        aparelhos.append(std::move(aparelho));
    }
    return aparelhos;
}

TFilaHttp TEstadoDoPool::fila()
{
    TFilaHttp fila;
    TConsulta espera(m_conexao);
    espera.setSQL(kEmEspera);
    espera.Le();
    // The statement returns only types V and C that have waiting rows. A type with none leaves its
    // field at TFilaHttp's default.
    for (; !espera.Eof(); espera.Next()) {
        const QString tipo = texto(espera, QStringLiteral("TIPO_CUPOM"));
        (tipo == QStringLiteral("V") ? fila.vendas : fila.cancelamentos) =
            inteiro(espera, QStringLiteral("N"));
    }
    TConsulta abertas(m_conexao);
    abertas.setSQL(kReivindicacoesAbertas);
    abertas.Le();
    fila.reivindicacoes = inteiro(abertas, QStringLiteral("N"));
    // IDADE is null when no claim is open, and the oldest-claim age is then left unset.
    if (!abertas.FieldByName(QStringLiteral("IDADE")).IsNull())
        fila.reivindicacaoMaisAntigaSegundos = inteiro(abertas, QStringLiteral("IDADE"));
    return fila;
}

qint64 TEstadoDoPool::aparelhosEmQuarentena()
{
    TConsulta consulta(m_conexao);
    consulta.setSQL(kEmQuarentena);
    consulta.Le();
    return inteiro(consulta, QStringLiteral("N"));
}

QList<TResultadosHttp> TEstadoDoPool::resultados()
{
    TConsulta consulta(m_conexao);
    consulta.setSQL(kResultados);
    consulta.Le();
    QList<TResultadosHttp> resultados;
    for (; !consulta.Eof(); consulta.Next())
        resultados.append({texto(consulta, QStringLiteral("TIPO")),
                           texto(consulta, QStringLiteral("STATUS_CUPOM")),
                           inteiro(consulta, QStringLiteral("N"))});
    return resultados;
}

QList<TDesfechoHttp> TEstadoDoPool::desfechos()
{
    TConsulta consulta(m_conexao);
    // arg fills the lowest-numbered marker first: kDesfechos goes into ROWS %1, then kMensagem
    // fills both %2 markers, the substring length and the VARCHAR size.
    consulta.setSQL(kLeDesfechos.arg(kDesfechos).arg(kMensagem));
    consulta.Le();
    QList<TDesfechoHttp> desfechos;
    for (; !consulta.Eof(); consulta.Next())
        desfechos.append({consulta.FieldByName(QStringLiteral("ID")).AsInteger(),
                          textoOuNulo(consulta, QStringLiteral("TIPO_CUPOM")),
                          textoOuNulo(consulta, QStringLiteral("N_VENDA")),
                          inteiroOuNulo(consulta, QStringLiteral("NUMERO_CAIXA")),
                          textoOuNulo(consulta, QStringLiteral("STATUS_CUPOM")),
                          inteiroOuNulo(consulta, QStringLiteral("NUMERO_CUPOM")),
                          textoOuNulo(consulta, QStringLiteral("NUMERO_SERIE_SAT")),
                          inteiroOuNulo(consulta, QStringLiteral("CODIGO_RETORNO")),
                          textoOuNulo(consulta, QStringLiteral("MENSAGEM"))});
    return desfechos;
}

// Returns the IDs above aId still waiting, in ascending order and at most kNovosEmEspera of them.
// The last one is the highest, which le relies on to advance m_maiorEmEspera.
QList<qint32> TEstadoDoPool::emEsperaDepois(qint32 aId)
{
    TConsulta consulta(m_conexao);
    consulta.setSQL(kLeEmEsperaDepois.arg(kNovosEmEspera));
    consulta.ParamByName(QStringLiteral("ID")).setAsInteger(aId);
    consulta.Le();
    QList<qint32> ids;
    for (; !consulta.Eof(); consulta.Next())
        ids.append(consulta.FieldByName(QStringLiteral("ID")).AsInteger());
    return ids;
}
