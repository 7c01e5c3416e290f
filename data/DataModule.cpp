#include "data/DataModule.h"

#include "common/Erro.h"
#include "data/AparelhosDoMonitor.h"
#include "data/ChavesConexao.h"
#include "data/ComPrefixo.h"
#include "data/Letras.h"

#include <new>

Tdm* dm = nullptr;

namespace
{

const QString kErroConsultarFila = QStringLiteral("[ERRO AO CONSULTAR FILA]: ");
const QString kErroIncrementarTentativas = QStringLiteral("[ERRO AO INCREMENTAR TENTATIVAS]: ");
const QString kErroConsultarTentativas = QStringLiteral("[ERRO AO CONSULTAR TENTATIVAS]: ");
const QString kErroAtualizarDados = QStringLiteral("[ERRO AO ATUALIZAR DADOS CUPOM]: ");
const QString kErroAtualizarMensagem = QStringLiteral("[ERRO AO ATUALIZAR MENSAGEM CUPOM]: ");
const QString kErroAtualizarStatus = QStringLiteral("[ERRO AO ATUALIZAR STATUS PROCESSAMENTO]: ");

// The documents stay on the server: each is read when its coupon is claimed (doReservaCupom), so
// that loading the queue does not fetch every waiting document, one blob at a time.
const QString kSqlFila = QStringLiteral(
    "SELECT ID, TIPO_CUPOM, N_VENDA, NUMERO_SERIE_SAT, NUMERO_CAIXA, "
    "TRIM(COALESCE(CHAVE, '')) AS CHAVE, STATUS_CUPOM, "
    "COALESCE(OCTET_LENGTH(XML_ENVIADO), 0) AS TAMANHO, CODIGO_RETORNO FROM TB_CUPOM "
    "WHERE TIPO_CUPOM = :TIPO AND STATUS_PROCESSAMENTO = :STATUS AND XML_ENVIADO <> '' "
    "AND NOT EXISTS (SELECT 1 FROM TB_CUPOM_EM_ANDAMENTO E WHERE E.ID_CUPOM = TB_CUPOM.ID)");
const QString kSqlAparelhos =
    QStringLiteral("SELECT * FROM TB_APARELHO_SAT WHERE STATUS = :STATUS%1 ORDER BY AUTORIZACOES");
const QString kSqlAparelhoEspecifico = QStringLiteral(
    "SELECT * FROM TB_APARELHO_SAT WHERE STATUS = :STATUS AND NUMERO_SERIE = :SERIE");
const QString kSqlIncrementaTentativas =
    QStringLiteral("UPDATE TB_CUPOM SET TENTATIVAS = (COALESCE(TENTATIVAS, 0) + 1) WHERE ID = :ID");
const QString kSqlIncrementaAutorizacoes =
    QStringLiteral("UPDATE TB_APARELHO_SAT SET AUTORIZACOES = (COALESCE(AUTORIZACOES, 0) + 1) "
                   "WHERE NUMERO_SERIE = :NUMERO_SERIE");
const QString kSqlRetornaTentativas =
    QStringLiteral("SELECT COALESCE(TENTATIVAS, 0) FROM TB_CUPOM WHERE ID = :ID");
const QString kSqlAtualizaDados = QStringLiteral(
    "UPDATE TB_CUPOM SET NUMERO_CUPOM = :NUMERO, CHAVE = :CHAVE, XML_AUTORIZADO = :XML, "
    "MENSAGEM = :MENSAGEM, NUMERO_SERIE_SAT = :SERIE, CODIGO_RETORNO = :RETORNO, "
    "NUMERO_SESSAO = :SESSAO WHERE ID = :ID");
const QString kSqlAtualizaMensagem =
    QStringLiteral("UPDATE TB_CUPOM SET MENSAGEM = :MENSAGEM WHERE ID = :ID");
const QString kSqlAtualizaStatus =
    QStringLiteral("UPDATE TB_CUPOM SET STATUS_PROCESSAMENTO = :PROCESSAMENTO, "
                   "STATUS_CUPOM = :CUPOM WHERE ID = :ID");

} // namespace

Tdm::Tdm()
    : qryCupom(conexao)
    , qryAux(conexao)
    , qryAparelhoSAT(conexao)
    , qryCrudSAT(conexao)
    , qryEmAndamento(conexao)
{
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
    if (!m_identidade)
        m_identidade = IdentidadeDoMonitor::atual();
    return *m_identidade;
}

Tdm::~Tdm()
{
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
    DataSet.setFieldValue(QStringLiteral("STATUS"), TValor::deTexto(Letras::kAparelhoAtivo));
    DataSet.setFieldValue(QStringLiteral("AUTORIZACOES"), TValor::deInteiro(0));
}

void Tdm::carrega(TConsulta& consulta, const QString& texto,
                  std::initializer_list<std::pair<QString, QString>> parametros,
                  const QStringList& aparelhos)
{
    const auto entrada = m_uso.entra();
    comPrefixo(kErroConsultarFila, [&] {
        consulta.Close();
        consulta.setSQL(texto);
        for (const auto& [nome, valor] : parametros)
            consulta.ParamByName(nome).setAsString(valor);
        AparelhosDoMonitor::liga(consulta, aparelhos);
        consulta.Open();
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

void Tdm::doResetQuery()
{
    const auto entrada = m_uso.entra();
    qryAux.Close();
    qryAux.clearSQL();
    qryAux.clearParams();
    qryAux.clearFields();
}

void Tdm::doIncrementaTentativas(qint32 aId)
{
    const auto entrada = m_uso.entra();
    comPrefixo(kErroIncrementarTentativas, [&] {
        doResetQuery();
        qryAux.setSQL(kSqlIncrementaTentativas);
        qryAux.ParamByName(QStringLiteral("ID")).setAsInteger(aId);
        qryAux.ExecSQL();
    });
}

void Tdm::doIncrementaAutorizacoes(const QString& aNumeroSerie)
{
    const auto entrada = m_uso.entra();
    comPrefixo(kErroIncrementarTentativas, [&] {
        doResetQuery();
        qryAux.setSQL(kSqlIncrementaAutorizacoes);
        qryAux.ParamByName(QStringLiteral("NUMERO_SERIE")).setAsString(aNumeroSerie);
        qryAux.ExecSQL();
    });
}

qint32 Tdm::doRetornaTentativas(qint32 aId)
{
    const auto entrada = m_uso.entra();
    qint32 tentativas = 0;
    comPrefixo(kErroConsultarTentativas, [&] {
        doResetQuery();
        qryAux.setSQL(kSqlRetornaTentativas);
        qryAux.ParamByName(QStringLiteral("ID")).setAsInteger(aId);
        qryAux.Open();
        if (!qryAux.IsEmpty())
            tentativas = qryAux.Fields(0).AsInteger();
    });
    return tentativas;
}

void Tdm::doAtualizaDadosCupom(qint32 aId, qint32 aNumero, qint64 aSerie, qint32 aSessao,
                               qint32 aRetorno, const QString& aChave, const QString& aXML,
                               const QString& aMensagem)
{
    const auto entrada = m_uso.entra();
    comPrefixo(kErroAtualizarDados, [&] {
        doResetQuery();
        qryAux.setSQL(kSqlAtualizaDados);
        qryAux.ParamByName(QStringLiteral("NUMERO")).setAsInteger(aNumero);
        qryAux.ParamByName(QStringLiteral("CHAVE")).setAsString(aChave);
        qryAux.ParamByName(QStringLiteral("XML")).setAsString(aXML);
        qryAux.ParamByName(QStringLiteral("MENSAGEM")).setAsString(aMensagem);
        qryAux.ParamByName(QStringLiteral("SERIE")).setAsInteger(aSerie);
        qryAux.ParamByName(QStringLiteral("RETORNO")).setAsInteger(aRetorno);
        qryAux.ParamByName(QStringLiteral("SESSAO")).setAsInteger(aSessao);
        qryAux.ParamByName(QStringLiteral("ID")).setAsInteger(aId);
        qryAux.ExecSQL();
    });
}

void Tdm::doAtualizaMensagem(qint32 aId, const QString& aMensagem)
{
    const auto entrada = m_uso.entra();
    comPrefixo(kErroAtualizarMensagem, [&] {
        doResetQuery();
        qryAux.setSQL(kSqlAtualizaMensagem);
        qryAux.ParamByName(QStringLiteral("MENSAGEM")).setAsString(aMensagem);
        qryAux.ParamByName(QStringLiteral("ID")).setAsInteger(aId);
        qryAux.ExecSQL();
    });
}

void Tdm::doAtualizaStatusCupomProcessamento(qint32 aId, const QString& aStatusProcessamento,
                                             const QString& aStatusCupom)
{
    const auto entrada = m_uso.entra();
    comPrefixo(kErroAtualizarStatus, [&] {
        doResetQuery();
        qryAux.setSQL(kSqlAtualizaStatus);
        qryAux.ParamByName(QStringLiteral("PROCESSAMENTO")).setAsString(aStatusProcessamento);
        qryAux.ParamByName(QStringLiteral("CUPOM")).setAsString(aStatusCupom);
        qryAux.ParamByName(QStringLiteral("ID")).setAsInteger(aId);
        qryAux.ExecSQL();
    });
}
