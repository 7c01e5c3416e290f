#include "tools/pdv/PontoDeVenda.h"

#include "common/Erro.h"
#include "tools/pdv/ConexaoDoPdv.h"

namespace
{

using namespace std::chrono;

// How often the row is read when no event can announce the result, and, when one can, how
// often it is read anyway in case an announcement was lost with the connection.
constexpr milliseconds kLeituraSemAvisos{50};
constexpr milliseconds kLeituraComAvisos{1000};
constexpr milliseconds kEsperaDaMensagem{2000};

const QString kInsere = QStringLiteral(
    "INSERT INTO TB_CUPOM (TIPO_CUPOM, STATUS_PROCESSAMENTO, N_VENDA, NUMERO_CAIXA, XML_ENVIADO, "
    "NUMERO_SERIE_SAT) VALUES (:TIPO, 'A', :VENDA, :CAIXA, :XML, :SERIE) RETURNING ID");
const QString kLe = QStringLiteral(
    "SELECT STATUS_PROCESSAMENTO, STATUS_CUPOM, NUMERO_CUPOM, CHAVE, NUMERO_SERIE_SAT, "
    "CODIGO_RETORNO, MENSAGEM FROM TB_CUPOM WHERE ID = :ID");
// Whether the database announces finished rows (its trigger is there and active), and whether
// to each station apart.
const QString kTemAviso = QStringLiteral(
    "SELECT COUNT(*), SUM(IIF(RDB$TRIGGER_SOURCE CONTAINING 'VORANTIS_PROCESSADO_', 1, 0)) FROM "
    "RDB$TRIGGERS WHERE RDB$RELATION_NAME = 'TB_CUPOM' AND COALESCE(RDB$TRIGGER_INACTIVE, 0) = 0 "
    "AND RDB$TRIGGER_SOURCE CONTAINING 'VORANTIS_PROCESSADO'");
const QString kAparelhosAtivos =
    QStringLiteral("SELECT COUNT(*) FROM TB_APARELHO_SAT WHERE STATUS = 'A'");

QString linha(const QString& aTexto)
{
    return aTexto.simplified();
}

} // namespace

TPontoDeVenda::TPontoDeVenda(qint32 aCaixa)
    : m_insercao(m_conexao)
    , m_leitura(m_conexao)
    , m_caixa(aCaixa)
{
    m_conexao.BeforeConnect = [](TConexao& aConexao) {
        ConexaoDoPdv::configura(aConexao);
    };
}

void TPontoDeVenda::conecta()
{
    try {
        m_conexao.Open();
        TConsulta aviso(m_conexao);
        aviso.setSQL(kTemAviso);
        aviso.Le();
        m_ouveAvisos = aviso.Fields(0).AsInteger() > 0;
        // A station of its own is woken by its rows only, not by every other station's.
        m_aviso = aviso.Fields(1).AsInteger() > 0 && m_caixa > 0
                      ? QByteArrayLiteral("VORANTIS_PROCESSADO_") + QByteArray::number(m_caixa)
                      : QByteArrayLiteral("VORANTIS_PROCESSADO");
    } catch (const std::exception& e) {
        throw EVorantis(QStringLiteral("sem conexão com o banco de dados: ") +
                        linha(mensagemDe(e)));
    }
    if (!m_ouveAvisos)
        return;
    try {
        m_eventos = std::make_unique<TEventosFb>(QList<QByteArray>{m_aviso}, [this] {
            {
                std::lock_guard travado(m_trava);
                ++m_avisos;
            }
            m_chegou.notify_all();
        });
        m_eventos->conexao().BeforeConnect = m_conexao.BeforeConnect;
        m_eventos->registra();
    } catch (const std::exception&) {
        m_ouveAvisos = false;
    }
}

qint32 TPontoDeVenda::insere(const TPedido& aPedido)
{
    try {
        m_insercao.setSQL(kInsere);
        m_insercao.ParamByName(QStringLiteral("TIPO")).setAsString(aPedido.tipo);
        m_insercao.ParamByName(QStringLiteral("VENDA")).setAsString(aPedido.venda);
        m_insercao.ParamByName(QStringLiteral("CAIXA")).setAsInteger(aPedido.caixa);
        m_insercao.ParamByName(QStringLiteral("XML")).setAsString(aPedido.documento);
        if (aPedido.serie > 0)
            m_insercao.ParamByName(QStringLiteral("SERIE")).setAsInteger(aPedido.serie);
        m_insercao.ExecSQL();
        return m_insercao.Fields(0).AsInteger();
    } catch (const std::exception& e) {
        throw EVorantis(QStringLiteral("falha ao inserir o cupom: ") + linha(mensagemDe(e)));
    }
}

std::optional<TResultado> TPontoDeVenda::le(qint32 aId)
{
    m_leitura.setSQL(kLe);
    m_leitura.ParamByName(QStringLiteral("ID")).setAsInteger(aId);
    m_leitura.Le();
    if (m_leitura.IsEmpty())
        throw EVorantis(QStringLiteral("o cupom %1 sumiu da tabela").arg(aId));
    if (m_leitura.FieldByName(QStringLiteral("STATUS_PROCESSAMENTO")).AsString() !=
        QStringLiteral("P"))
        return std::nullopt;
    TResultado r;
    r.id = aId;
    r.statusCupom = m_leitura.FieldByName(QStringLiteral("STATUS_CUPOM")).AsString();
    r.numeroCupom = m_leitura.FieldByName(QStringLiteral("NUMERO_CUPOM")).AsString();
    r.chave = m_leitura.FieldByName(QStringLiteral("CHAVE")).AsString();
    r.serie = m_leitura.FieldByName(QStringLiteral("NUMERO_SERIE_SAT")).AsString();
    r.retorno = m_leitura.FieldByName(QStringLiteral("CODIGO_RETORNO")).AsString();
    r.mensagem = m_leitura.FieldByName(QStringLiteral("MENSAGEM")).AsString();
    return r;
}

std::optional<bool> TPontoDeVenda::temAparelhoAtivo()
{
    try {
        TConsulta aparelhos(m_conexao);
        aparelhos.setSQL(kAparelhosAtivos);
        aparelhos.Le();
        return aparelhos.Fields(0).AsInteger() > 0;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void TPontoDeVenda::esperaAviso(milliseconds aLimite)
{
    std::unique_lock travado(m_trava);
    m_chegou.wait_for(travado, aLimite, [this] { return m_avisos != m_avisosVistos; });
    const bool chegou = m_avisos != m_avisosVistos;
    m_avisosVistos = m_avisos;
    travado.unlock();
    if (!chegou)
        return;
    try {
        m_eventos->renova();
    } catch (const std::exception&) {
        m_ouveAvisos = false;
    }
}

std::optional<TResultado> TPontoDeVenda::aguarda(qint32 aId, milliseconds aPrazo)
{
    const auto fim = steady_clock::now() + aPrazo;
    std::optional<steady_clock::time_point> semMensagemDesde;
    // A row just inserted is not processed yet: where an event announces it, the first read
    // waits for the event (or the usual time) instead of finding it waiting.
    if (m_ouveAvisos)
        esperaAviso(std::min(aPrazo, kLeituraComAvisos));
    for (;;) {
        auto resultado = le(aId);
        const auto agora = steady_clock::now();
        // A server that stores a failure's status and message in separate commits shows the
        // status first: a failure without its message is read again for a moment.
        if (resultado && resultado->statusCupom == QStringLiteral("E") &&
            resultado->mensagem.isEmpty()) {
            if (!semMensagemDesde)
                semMensagemDesde = agora;
            if (agora - *semMensagemDesde >= kEsperaDaMensagem)
                return resultado;
        } else if (resultado) {
            return resultado;
        }
        if (agora >= fim)
            return resultado;
        const auto resta = duration_cast<milliseconds>(fim - agora);
        esperaAviso(semMensagemDesde
                        ? kLeituraSemAvisos
                        : std::min(resta, m_ouveAvisos ? kLeituraComAvisos : kLeituraSemAvisos));
    }
}
