/*
 * Stores the coupons the HTTP front queues into TB_CUPOM with processing status 'A'. Each insert
 * uses one executa call on the front's connection, and an idempotency key, when one is given, is
 * recorded in that same call. A duplicate key is resolved to the coupon already stored under it.
 * le reads one coupon back, verifica runs a trivial query, and processados reports which ids have
 * reached status 'P'.
 */
#include "http/CuponsHttp.h"

#include "data/Comando.h"
#include "data/Consulta.h"
#include "data/Firebird.h"
#include "http/ConfiguracaoHttp.h"

#include <ibase.h>

namespace
{

const QString kInsereCupom = QStringLiteral(
    "INSERT INTO TB_CUPOM (TIPO_CUPOM, STATUS_PROCESSAMENTO, N_VENDA, NUMERO_CAIXA, XML_ENVIADO, "
    "NUMERO_SERIE_SAT) VALUES (:TIPO, 'A', :VENDA, :CAIXA, :XML, :SERIE) RETURNING ID");
const QString kInsereChave = QStringLiteral(
    "INSERT INTO TB_CHAVE_IDEMPOTENCIA (CHAVE, RESUMO, ID_CUPOM) VALUES (:CHAVE, :RESUMO, :ID)");
const QString kLeChave =
    QStringLiteral("SELECT RESUMO, ID_CUPOM FROM TB_CHAVE_IDEMPOTENCIA WHERE CHAVE = :CHAVE");
// le fills %1 with either the XML column or a NULL of the same name, so the column list keeps the
// same shape.
const QString kLeCupom = QStringLiteral(
    "SELECT TIPO_CUPOM, STATUS_PROCESSAMENTO, STATUS_CUPOM, NUMERO_CUPOM, CHAVE, "
    "NUMERO_SERIE_SAT, CODIGO_RETORNO, MENSAGEM, TENTATIVAS, %1 FROM TB_CUPOM WHERE ID = :ID");
const QString kVerifica = QStringLiteral("SELECT 1 FROM RDB$DATABASE");

// Either error code counts as a repeated key.
bool chaveRepetida(const Fb::EFirebird& e)
{
    return e.contem(isc_unique_key_violation) || e.contem(isc_no_dup);
}

// A NULL column becomes an invalid QVariant; otherwise the value is read as a 64-bit integer or as
// text.
QVariant valor(const TConsulta& aConsulta, const QString& aColuna, bool aNumero)
{
    const TCampo campo = aConsulta.FieldByName(aColuna);
    if (campo.IsNull())
        return {};
    return aNumero ? QVariant(campo.AsLargeInt()) : QVariant(campo.AsString());
}

} // namespace

namespace
{

// The ids asked at once: one text, prepared once, whatever the number of waits (0 is no id).
constexpr qsizetype kIdsPorLeitura = 16;

// Builds the text "... ID IN (:I0, :I1, ..., :I15)".
QString sqlDosProcessados()
{
    QStringList parametros;
    for (qsizetype i = 0; i < kIdsPorLeitura; ++i)
        parametros << QStringLiteral(":I%1").arg(i);
    return QStringLiteral("SELECT ID FROM TB_CUPOM WHERE STATUS_PROCESSAMENTO = 'P' AND ID IN (%1)")
        .arg(parametros.join(QStringLiteral(", ")));
}

} // namespace

TCuponsHttp::TCuponsHttp()
{
    // Each time the connection connects, it reads the connection keys again and takes the front's
    // role.
    m_conexao.BeforeConnect = [](TConexao& aConexao) {
        ConfiguracaoHttp::configuraConexao(aConexao);
    };
}

// aMesmoPedido is set only when the key exists. An identical summary means the same request was
// sent again.
std::optional<qint32> TCuponsHttp::idDaChave(const TPedidoHttp& aPedido, bool& aMesmoPedido)
{
    TConsulta leitura(m_conexao);
    leitura.setSQL(kLeChave);
    leitura.ParamByName(QStringLiteral("CHAVE")).setAsString(aPedido.chave);
    leitura.Le();
    if (leitura.IsEmpty())
        return std::nullopt;
    aMesmoPedido = leitura.FieldByName(QStringLiteral("RESUMO")).AsString() == aPedido.resumo;
    return leitura.FieldByName(QStringLiteral("ID_CUPOM")).AsInteger();
}

TInsercaoHttp TCuponsHttp::insere(const TPedidoHttp& aPedido)
{
    // The same summary returns the stored coupon as Repetido; a different summary returns
    // ChaveDeOutroPedido. Both carry the stored coupon's id.
    const auto jaUsada = [&]() -> std::optional<TInsercaoHttp> {
        bool mesmo = false;
        const auto id = idDaChave(aPedido, mesmo);
        if (!id)
            return std::nullopt;
        return TInsercaoHttp{mesmo ? TInsercaoHttp::Resultado::Repetido
                                   : TInsercaoHttp::Resultado::ChaveDeOutroPedido,
                             *id};
    };
    // A key is looked up only once its insert fails: a new key, the common case, costs the
    // lookup's round trips to the server on no sale.
    qint32 id = 0;
    try {
        m_conexao.executa([&](TConexao::Trabalho& aTrabalho) {
            TComando cupom(m_conexao, kInsereCupom);
            cupom.texto(QStringLiteral("TIPO"), aPedido.tipo)
                .texto(QStringLiteral("VENDA"), aPedido.venda)
                .inteiro(QStringLiteral("CAIXA"), aPedido.caixa)
                .texto(QStringLiteral("XML"), aPedido.documento);
            // SERIE is set only when the request carries a serial number.
            if (aPedido.serie)
                cupom.inteiro(QStringLiteral("SERIE"), *aPedido.serie);
            // The new coupon's id comes from the RETURNING clause.
            id = cupom.executaEm(aTrabalho).Fields(0).AsInteger();
            if (aPedido.chave.isEmpty())
                return;
            // Another request under this key that is still running holds the key's index
            // entry: this insert waits for it and fails once it commits.
            TComando(m_conexao, kInsereChave)
                .texto(QStringLiteral("CHAVE"), aPedido.chave)
                .texto(QStringLiteral("RESUMO"), aPedido.resumo)
                .inteiro(QStringLiteral("ID"), id)
                .executaEm(aTrabalho);
        });
    } catch (const Fb::EFirebird& e) {
        // Without a key, or for any other error, the exception goes back to the caller unchanged.
        // A duplicate whose key cannot be found on lookup is rethrown too.
        if (aPedido.chave.isEmpty() || !chaveRepetida(e))
            throw;
        if (const auto usada = jaUsada())
            return *usada;
        throw;
    }
    return {TInsercaoHttp::Resultado::Criado, id};
}

std::optional<TCupomHttp> TCuponsHttp::le(qint32 aId, bool aComXml)
{
    TConsulta leitura(m_conexao);
    // With aComXml false, the XML is not transferred at all, and xmlAutorizado stays unset.
    leitura.setSQL(kLeCupom.arg(aComXml
                                    ? QStringLiteral("XML_AUTORIZADO")
                                    : QStringLiteral("CAST(NULL AS INTEGER) AS XML_AUTORIZADO")));
    leitura.ParamByName(QStringLiteral("ID")).setAsInteger(aId);
    leitura.Le();
    if (leitura.IsEmpty())
        return std::nullopt;
    TCupomHttp cupom;
    cupom.id = aId;
    cupom.tipo = valor(leitura, QStringLiteral("TIPO_CUPOM"), false);
    cupom.statusProcessamento = valor(leitura, QStringLiteral("STATUS_PROCESSAMENTO"), false);
    cupom.statusCupom = valor(leitura, QStringLiteral("STATUS_CUPOM"), false);
    cupom.numeroCupom = valor(leitura, QStringLiteral("NUMERO_CUPOM"), true);
    cupom.chave = valor(leitura, QStringLiteral("CHAVE"), false);
    cupom.numeroSerieSat = valor(leitura, QStringLiteral("NUMERO_SERIE_SAT"), false);
    cupom.codigoRetorno = valor(leitura, QStringLiteral("CODIGO_RETORNO"), true);
    cupom.mensagem = valor(leitura, QStringLiteral("MENSAGEM"), false);
    cupom.tentativas = valor(leitura, QStringLiteral("TENTATIVAS"), true);
    if (aComXml)
        cupom.xmlAutorizado = valor(leitura, QStringLiteral("XML_AUTORIZADO"), false);
    return cupom;
}

// The query goes to a single-row system table; a failure to reach the server surfaces as the
// exception thrown by Le.
void TCuponsHttp::verifica()
{
    TConsulta consulta(m_conexao);
    consulta.setSQL(kVerifica);
    consulta.Le();
}

QSet<qint32> TCuponsHttp::processados(const QList<qint32>& aIds)
{
    // The SQL text is built once per process and reused for every read.
    static const QString kSql = sqlDosProcessados();
    QSet<qint32> prontos;
    TConsulta leitura(m_conexao);
    // Ids are read sixteen at a time. For example, 20 ids take two reads: ids 0..15, then ids
    // 16..19 plus twelve zeros that match no coupon. An empty list runs no query and returns an
    // empty set.
    for (qsizetype inicio = 0; inicio < aIds.size(); inicio += kIdsPorLeitura) {
        leitura.setSQL(kSql);
        for (qsizetype i = 0; i < kIdsPorLeitura; ++i)
            leitura.ParamByName(QStringLiteral("I%1").arg(i))
                .setAsInteger(inicio + i < aIds.size() ? aIds.at(inicio + i) : 0);
        leitura.Le();
        for (; !leitura.Eof(); leitura.Next())
            prontos.insert(leitura.Fields(0).AsInteger());
    }
    return prontos;
}
