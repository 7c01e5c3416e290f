/*
 * Owns the connection and the queries through which the monitor reads its coupon queue and its SAT
 * devices, along with the device registry model. The constructor wires the connection's
 * BeforeConnect to settings from the ini file and the registry's new-row defaults, and
 * DataModuleCreate opens the connection. Every queue and device load goes through carrega. carrega
 * resets a query, binds text parameters, lets AparelhosDoMonitor bind the device list, and reads
 * in a read-only transaction. Failures there carry the kErroConsultarFila prefix. Each entry point
 * holds the guard returned by m_uso.entra() while it runs.
 */
#include "data/DataModule.h"

#include "common/Erro.h"
#include "common/MetricasDoMonitor.h"
#include "data/AparelhosDoMonitor.h"
#include "data/ChavesConexao.h"
#include "data/ComPrefixo.h"
#include "data/Letras.h"

#include <new>

Tdm* dm = nullptr;

namespace
{

const QString kErroConsultarFila = QStringLiteral("[ERRO AO CONSULTAR FILA]: ");

// The documents stay on the server: each is read when its coupon is claimed
// (TFilaDeCupons::reserva), so that loading the queue does not fetch every waiting document, one
// blob at a time.
const QString kSqlFila = QStringLiteral(
    "SELECT ID, TIPO_CUPOM, N_VENDA, NUMERO_SERIE_SAT, NUMERO_CAIXA, "
    "TRIM(COALESCE(CHAVE, '')) AS CHAVE, STATUS_CUPOM, "
    "COALESCE(OCTET_LENGTH(XML_ENVIADO), 0) AS TAMANHO, CODIGO_RETORNO FROM TB_CUPOM "
    "WHERE TIPO_CUPOM = :TIPO AND STATUS_PROCESSAMENTO = :STATUS AND XML_ENVIADO <> '' "
    "AND NOT EXISTS (SELECT 1 FROM TB_CUPOM_EM_ANDAMENTO E WHERE E.ID_CUPOM = TB_CUPOM.ID)");
// %1 receives the device filter before the text is set. ORDER BY AUTORIZACOES lists the devices
// with the lowest counts first.
const QString kSqlAparelhos =
    QStringLiteral("SELECT * FROM TB_APARELHO_SAT WHERE STATUS = :STATUS%1 ORDER BY AUTORIZACOES");
const QString kSqlGravacaoForcada = QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE");
const QString kSqlAparelhoEspecifico = QStringLiteral(
    "SELECT * FROM TB_APARELHO_SAT WHERE STATUS = :STATUS AND NUMERO_SERIE = :SERIE");

// The rows' IDs, leaving the cursor on the first row.
QList<qint32> idsDe(TConsulta& aConsulta)
{
    QList<qint32> ids;
    for (aConsulta.First(); !aConsulta.Eof(); aConsulta.Next())
        ids.append(aConsulta.FieldByName(QStringLiteral("ID")).AsInteger());
    // The rewind puts the query back where carrega leaves it.
    aConsulta.First();
    return ids;
}

} // namespace

Tdm::Tdm()
    : qryCupom(conexao)
    , qryAparelhoSAT(conexao)
    , qryCrudSAT(conexao)
    , fila(*this)
{
    // This is set in the constructor, so the ini settings apply before DataModuleCreate opens the
    // connection.
    conexao.BeforeConnect = [this](TConexao& Sender) {
        conexaoBeforeConnect(Sender);
    };
    qryCrudSAT.OnNewRecord = [this](TCrudAparelhos& DataSet) {
        qryCrudSATNewRecord(DataSet);
    };
}

Tdm::Tdm(IdentidadeDoMonitor::TIdentidade aIdentidade)
    : Tdm()
{
    m_identidade = std::move(aIdentidade);
}

const IdentidadeDoMonitor::TIdentidade& Tdm::identidade()
{
    // Without an identity given at construction, the first call reads the current one and keeps it
    // for every later call.
    if (!m_identidade)
        m_identidade = IdentidadeDoMonitor::atual();
    return *m_identidade;
}

Tdm::~Tdm()
{
    // The registry model is closed before the connection it queries.
    qryCrudSAT.Close();
    conexao.Close();
}

void Tdm::DataModuleCreate()
{
    const auto entrada = m_uso.entra();
    conexao.Open();
}

void Tdm::conexaoBeforeConnect(TConexao& Sender)
{
    ChavesConexao::configuraPeloIni(Sender);
}

void Tdm::qryCrudSATNewRecord(TCrudAparelhos& DataSet)
{
    // Every appended device starts active with an authorisation count of 0. This runs from Append
    // while the row is Inserindo.
    DataSet.setFieldValue(QStringLiteral("STATUS"), TValor::deTexto(Letras::kAparelhoAtivo));
    DataSet.setFieldValue(QStringLiteral("AUTORIZACOES"), TValor::deInteiro(0));
}

void Tdm::carrega(TConsulta& consulta, const QString& texto,
                  std::initializer_list<std::pair<QString, QString>> parametros,
                  const QStringList& aparelhos)
{
    const auto entrada = m_uso.entra();
    comPrefixo(kErroConsultarFila, [&] {
        // Closing and replacing the text drop the previous parameters and rows, so a failed load
        // leaves the query closed rather than holding an older result.
        consulta.Close();
        consulta.setSQL(texto);
        for (const auto& [nome, valor] : parametros)
            consulta.ParamByName(nome).setAsString(valor);
        // The device list is bound after the named parameters; for sales that list is empty here.
        AparelhosDoMonitor::liga(consulta, aparelhos);
        consulta.Le();
        consulta.First();
    });
}

void Tdm::doCarregaFila(const QString& aTipoCupom)
{
    // A cancellation goes to the device that authorised its sale: only that device's monitor
    // takes it.
    const QStringList aparelhos =
        aTipoCupom == Letras::kCancelamento ? AparelhosDoMonitor::le() : QStringList();
    carrega(qryCupom,
            kSqlFila + AparelhosDoMonitor::filtro(QStringLiteral("NUMERO_SERIE_SAT"), aparelhos),
            {{QStringLiteral("TIPO"), aTipoCupom}, {QStringLiteral("STATUS"), Letras::kAguardando}},
            aparelhos);
    // The metrics receive the IDs of the rows just loaded.
    TMetricasDoMonitor::doProcesso().cuponsEmEspera(aTipoCupom, idsDe(qryCupom));
}

void Tdm::doCarregaAparelhos()
{
    const QStringList aparelhos = AparelhosDoMonitor::le();
    carrega(
        qryAparelhoSAT,
        kSqlAparelhos.arg(AparelhosDoMonitor::filtro(QStringLiteral("NUMERO_SERIE"), aparelhos)),
        {{QStringLiteral("STATUS"), Letras::kAparelhoAtivo}}, aparelhos);
}

void Tdm::doCarregaAparelhoEspecifico(const QString& aNumeroSerie)
{
    carrega(qryAparelhoSAT, kSqlAparelhoEspecifico,
            {{QStringLiteral("STATUS"), Letras::kAparelhoAtivo},
             {QStringLiteral("SERIE"), aNumeroSerie}});
}

QList<TAparelhoSat> Tdm::doLeAparelhos()
{
    doCarregaAparelhos();
    QList<TAparelhoSat> aparelhos;
    // The walk starts on the first row, where carrega left it, and rewinds afterwards so other
    // readers of qryAparelhoSAT start from the top.
    for (TConsulta& lista = qryAparelhoSAT; !lista.Eof(); lista.Next())
        aparelhos.append(aparelhoSat(lista));
    qryAparelhoSAT.First();
    return aparelhos;
}

std::optional<TAparelhoSat> Tdm::doLeAparelho(const QString& aNumeroSerie)
{
    doCarregaAparelhoEspecifico(aNumeroSerie);
    // With no match the result is nullopt; otherwise the first row is returned.
    if (qryAparelhoSAT.IsEmpty())
        return std::nullopt;
    return aparelhoSat(qryAparelhoSAT);
}

std::optional<bool> Tdm::doGravacaoForcada()
{
    const auto entrada = m_uso.entra();
    std::optional<bool> forcada;
    comPrefixo(kErroConsultarFila, [&] {
        // A local query is used, so the rows held by qryCupom and qryAparelhoSAT are untouched.
        TConsulta consulta(conexao);
        consulta.setSQL(kSqlGravacaoForcada);
        consulta.Le();
        // The result stays nullopt when there is no row or the value is null; otherwise any
        // nonzero value means true.
        if (!consulta.IsEmpty() && !consulta.Fields(0).IsNull())
            forcada = consulta.Fields(0).AsInteger() != 0;
    });
    return forcada;
}
