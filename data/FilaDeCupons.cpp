#include "data/FilaDeCupons.h"

#include "common/Erro.h"
#include "common/MetricasDoMonitor.h"
#include "common/PontosDeMorte.h"
#include "data/AparelhosDoMonitor.h"
#include "data/ComPrefixo.h"
#include "data/Comando.h"
#include "data/DataModule.h"
#include "data/Letras.h"

#include <functional>
#include <ibase.h>
#include <new>

namespace
{

const QString kErroReservar = QStringLiteral("[ERRO AO RESERVAR CUPOM]: ");
const QString kErroAtualizarDados = QStringLiteral("[ERRO AO ATUALIZAR DADOS CUPOM]: ");
const QString kErroAtualizarStatus = QStringLiteral("[ERRO AO ATUALIZAR STATUS PROCESSAMENTO]: ");
const QString kErroLiberar = QStringLiteral("[ERRO AO LIBERAR CUPOM]: ");
const QString kErroEmAndamento = QStringLiteral("[ERRO AO CONSULTAR CUPONS EM ANDAMENTO]: ");

// Locking the row makes a monitor that is ending it at this moment either finish first (the row
// is then no longer waiting) or make this claim fail; the primary key of the in-flight record
// keeps a second claim out while the first one is open. The server may match the row as it was
// before another monitor's end committed and then lock it as it is after that commit: the kind
// and status come back with the document and are checked again on the locked row.
// The document's length is read with the lock, the document itself only once the row is to be
// sent: a document longer than a device takes never reaches this process.
const QString kSqlTravaCupom =
    QStringLiteral("SELECT ") + kColunasEmEspera +
    QStringLiteral(" FROM TB_CUPOM WHERE ID = :ID AND TIPO_CUPOM = :TIPO AND "
                   "STATUS_PROCESSAMENTO = :STATUS WITH LOCK");
const QString kSqlTravaAparelho =
    QStringLiteral("SELECT ID FROM TB_APARELHO_SAT WHERE NUMERO_SERIE = :SERIE WITH LOCK");
// What a claim reads once the rows are locked, in one round trip: the device's open claims, the
// crashes of its library on this sale (null: none), and the document to send.
const QString kSqlAntesDaReivindicacao = QStringLiteral(
    "SELECT (SELECT COUNT(*) FROM TB_CUPOM_EM_ANDAMENTO WHERE NUMERO_SERIE = :SERIE), "
    "(SELECT FALHAS FROM TB_FALHA_APARELHO WHERE NUMERO_SERIE = :SERIE AND ID_CUPOM = :ID), "
    "(SELECT XML_ENVIADO FROM TB_CUPOM WHERE ID = :ID) FROM RDB$DATABASE");
const QString kSqlFimDaQuarentenaDoCupom = QStringLiteral(
    "DELETE FROM TB_QUARENTENA_APARELHO WHERE NUMERO_SERIE = (SELECT E.NUMERO_SERIE FROM "
    "TB_CUPOM_EM_ANDAMENTO E WHERE E.ID_CUPOM = :ID)");
const QString kSqlDocumento = QStringLiteral("SELECT XML_ENVIADO FROM TB_CUPOM WHERE ID = :ID");
const QString kSqlEncerraSemEnvio = QStringLiteral(
    "UPDATE TB_CUPOM SET TENTATIVAS = COALESCE(TENTATIVAS, 0) + :MAIS, "
    "STATUS_PROCESSAMENTO = :PROCESSAMENTO, STATUS_CUPOM = :CUPOM, MENSAGEM = :MENSAGEM "
    "WHERE ID = :ID");
const QString kSqlInsereAndamento = QStringLiteral(
    "INSERT INTO TB_CUPOM_EM_ANDAMENTO (ID_CUPOM, TIPO_CUPOM, NUMERO_SERIE, NUMERO_SESSAO, "
    "CONEXAO, DONO) VALUES (:ID, :TIPO, :SERIE, :SESSAO, CURRENT_CONNECTION, :DONO)");
const QString kSqlIncrementaAutorizacoes =
    QStringLiteral("UPDATE TB_APARELHO_SAT SET AUTORIZACOES = (COALESCE(AUTORIZACOES, 0) + 1) "
                   "WHERE NUMERO_SERIE = :NUMERO_SERIE");
const QString kSqlMarcaReserva = QStringLiteral("SAVEPOINT RESERVA_SEGUINTE");
const QString kSqlDesfazReserva = QStringLiteral("ROLLBACK TO SAVEPOINT RESERVA_SEGUINTE");
const QString kSqlRemoveAndamento = QStringLiteral(
    "DELETE FROM TB_CUPOM_EM_ANDAMENTO WHERE ID_CUPOM = :ID AND NUMERO_SESSAO = :SESSAO");
const QString kSqlFinaliza = QStringLiteral(
    "UPDATE TB_CUPOM SET NUMERO_CUPOM = :NUMERO, CHAVE = :CHAVE, XML_AUTORIZADO = :XML, "
    "MENSAGEM = :MENSAGEM, NUMERO_SERIE_SAT = :SERIE, CODIGO_RETORNO = :RETORNO, "
    "NUMERO_SESSAO = :SESSAO, STATUS_PROCESSAMENTO = :PROCESSAMENTO, STATUS_CUPOM = :CUPOM, "
    "TENTATIVAS = COALESCE(TENTATIVAS, 0) + :MAIS WHERE ID = :ID AND STATUS_PROCESSAMENTO = "
    ":AGUARDANDO");
const QString kSqlFinalizaComErro = QStringLiteral(
    "UPDATE TB_CUPOM SET STATUS_PROCESSAMENTO = :PROCESSAMENTO, STATUS_CUPOM = :CUPOM, "
    "MENSAGEM = :MENSAGEM, TENTATIVAS = COALESCE(TENTATIVAS, 0) + :MAIS WHERE ID = :ID AND "
    "STATUS_PROCESSAMENTO = :AGUARDANDO");
const QString kSqlFinalizaEmPartes = QStringLiteral(
    "UPDATE TB_CUPOM SET STATUS_PROCESSAMENTO = :PROCESSAMENTO, STATUS_CUPOM = :CUPOM, "
    "TENTATIVAS = COALESCE(TENTATIVAS, 0) + :MAIS WHERE ID = :ID AND STATUS_PROCESSAMENTO = "
    ":AGUARDANDO");
// Records on devices that no other monitor holds: this monitor's own, and those another monitor
// left when it stopped renewing its lease. A record on a device another monitor holds may be a
// call in progress there, even while that monitor's connection is down, and is left alone.
const QString kSqlEmAndamento = QStringLiteral(
    "SELECT E.ID_CUPOM, E.TIPO_CUPOM, E.NUMERO_SERIE, E.NUMERO_SESSAO, C.N_VENDA, "
    "COALESCE((SELECT F.FALHAS FROM TB_FALHA_APARELHO F WHERE F.NUMERO_SERIE = E.NUMERO_SERIE "
    "AND F.ID_CUPOM = E.ID_CUPOM), 0) AS FALHAS "
    "FROM TB_CUPOM_EM_ANDAMENTO E JOIN TB_CUPOM C ON C.ID = E.ID_CUPOM "
    "WHERE NOT EXISTS (SELECT 1 FROM TB_DONO_APARELHO D WHERE D.NUMERO_SERIE = E.NUMERO_SERIE "
    "AND D.DONO <> :DONO AND D.EXPIRA >= CURRENT_TIMESTAMP)%1 ORDER BY E.ID_CUPOM");

// The in-flight record of the call is gone: someone else ended the coupon.
class EReservaPerdida final : public EVorantis
{
public:
    using EVorantis::EVorantis;
};

// The server or our own binding refused a value: the same row fails the same way every time.
bool valorRecusado(const EVorantis& e)
{
    if (dynamic_cast<const EReservaPerdida*>(&e))
        return false;
    const auto* firebird = dynamic_cast<const Fb::EFirebird*>(&e);
    if (!firebird)
        return true;
    for (const qint64 codigo :
         {isc_arith_except, isc_string_truncation, isc_numeric_out_of_range, isc_convert_error,
          isc_transliteration_failed, isc_malformed_string, isc_not_valid, isc_check_constraint})
        if (firebird->contem(codigo))
            return true;
    return false;
}

// The end of a claimed row changes it only while it still waits: a row that someone else ended
// or changed meanwhile is left as it is, and the claim with it.
void exigeAguardando(const TConsulta& aFim, qint32 aId)
{
    if (aFim.RowsAffected() != 1)
        throw EReservaPerdida(QStringLiteral("O cupom %1 não está mais aguardando").arg(aId));
}

// Ends the record of the call in the same transaction as the row: when it is gone, someone else
// already ended this coupon and nothing may be written. The row is updated first, in the order a
// claim takes them (row, then record), so that a claim and an end of the same coupon wait for one
// another instead of deadlocking.
void removeAndamento(TConexao& aConexao, TConexao::Trabalho& aTrabalho, qint32 aId, qint32 aSessao)
{
    TComando remocao(aConexao, kSqlRemoveAndamento);
    remocao.inteiro(QStringLiteral("ID"), aId).inteiro(QStringLiteral("SESSAO"), aSessao);
    if (remocao.executaEm(aTrabalho).RowsAffected() != 1)
        throw EReservaPerdida(QStringLiteral("O cupom %1 não está mais reservado para a sessão %2")
                                  .arg(aId)
                                  .arg(aSessao));
}

// The end of a claimed row, as finaliza raises its failures: a value the server refuses is told
// from the rest, because writing the same values again fails again.
void comContextoDoFim(const std::function<void()>& aFim)
{
    try {
        aFim();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const EVorantis& e) {
        const QString mensagem = comContexto(kErroAtualizarDados, e.mensagem());
        if (valorRecusado(e))
            throw EValorRecusado(mensagem);
        throw EVorantis(mensagem);
    } catch (const std::exception& e) {
        relancaComContexto(kErroAtualizarDados, e);
    }
}

// A row a claim ended unsent is counted as ended.
void contaEncerramento(qint32 aId, const TReserva& aReserva)
{
    if (aReserva.situacao == TReserva::TSituacao::Encerrado)
        TMetricasDoMonitor::doProcesso().cupomEncerrado(aId, aReserva.encerramento.statusCupom);
}

} // namespace

QString descricaoDoCupom(const QString& aTipo, const QString& aNVenda)
{
    const QString venda = QStringLiteral("Venda ") + aNVenda;
    return aTipo == Letras::kCancelamento ? QStringLiteral("Cancelamento da ") + venda : venda;
}

QString TCupomDaFila::descricao() const
{
    return descricaoDoCupom(tipo, nVenda);
}

TCupomEmEspera TCupomDaFila::comoEmEspera() const
{
    TCupomEmEspera cupom;
    cupom.tipo = tipo;
    cupom.chave = chave;
    cupom.statusCupom = statusCupom;
    cupom.retorno = retorno;
    cupom.tamanho = tamanho;
    return cupom;
}

QString TCupomEmAndamento::descricao() const
{
    return descricaoDoCupom(tipo, nVenda);
}

TCupomDaFila cupomDaFila(const TConsulta& aLinha)
{
    TCupomDaFila cupom;
    cupom.id = aLinha.FieldByName(QStringLiteral("ID")).AsInteger();
    cupom.tipo = aLinha.FieldByName(QStringLiteral("TIPO_CUPOM")).AsString();
    cupom.nVenda = aLinha.FieldByName(QStringLiteral("N_VENDA")).AsString();
    cupom.numeroSerieSat = aLinha.FieldByName(QStringLiteral("NUMERO_SERIE_SAT")).AsString();
    cupom.numeroCaixa = aLinha.FieldByName(QStringLiteral("NUMERO_CAIXA")).AsInteger();
    cupom.chave = aLinha.FieldByName(QStringLiteral("CHAVE")).AsString();
    cupom.statusCupom = aLinha.FieldByName(QStringLiteral("STATUS_CUPOM")).AsString();
    cupom.retorno = aLinha.FieldByName(QStringLiteral("CODIGO_RETORNO")).AsInteger();
    cupom.tamanho = aLinha.FieldByName(QStringLiteral("TAMANHO")).AsLargeInt();
    return cupom;
}

TFilaDeCupons::TFilaDeCupons(Tdm& aDm)
    : m_dm(aDm)
{
}

QList<TCupomDaFila> TFilaDeCupons::aguardando(const QString& aTipoCupom)
{
    m_dm.doCarregaFila(aTipoCupom);
    QList<TCupomDaFila> cupons;
    for (TConsulta& fila = m_dm.qryCupom; !fila.Eof(); fila.Next())
        cupons.append(cupomDaFila(fila));
    return cupons;
}

TReserva TFilaDeCupons::reservaEm(TConexao::Trabalho& aTrabalho, qint32 aId,
                                  const QString& aTipoCupom, const QString& aNumeroSerie,
                                  qint32 aSessao)
{
    TReserva reserva;
    TComando trava(m_dm.conexao, kSqlTravaCupom);
    trava.inteiro(QStringLiteral("ID"), aId)
        .texto(QStringLiteral("TIPO"), aTipoCupom)
        .texto(QStringLiteral("STATUS"), Letras::kAguardando);
    const TConsulta& linha = trava.executaEm(aTrabalho);
    if (linha.IsEmpty())
        return reserva;
    const TCupomEmEspera cupom = cupomEmEspera(linha);
    if (cupom.tipo != aTipoCupom || linha.Fields(1).AsString() != Letras::kAguardando)
        return reserva;
    const TMudancaNaEspera encerramento = encerramentoSemEnvio(cupom);
    if (!encerramento.vazia()) {
        TComando(m_dm.conexao, kSqlEncerraSemEnvio)
            .inteiro(QStringLiteral("MAIS"), encerramento.maisTentativas)
            .texto(QStringLiteral("PROCESSAMENTO"), Letras::kProcessado)
            .texto(QStringLiteral("CUPOM"), encerramento.statusCupom)
            .texto(QStringLiteral("MENSAGEM"), encerramento.mensagem)
            .inteiro(QStringLiteral("ID"), aId)
            .executaEm(aTrabalho);
        reserva.situacao = TReserva::TSituacao::Encerrado;
        reserva.encerramento = encerramento;
        return reserva;
    }
    // The device's row is locked before its claims are counted: of two claims on one
    // device at once, the second waits and then fails as disputed.
    TComando(m_dm.conexao, kSqlTravaAparelho)
        .texto(QStringLiteral("SERIE"), aNumeroSerie)
        .executaEm(aTrabalho);
    reserva.posse = m_dm.assumeAparelhoEm(aTrabalho, aNumeroSerie);
    if (!reserva.posse.nossa) {
        reserva.situacao = TReserva::TSituacao::DeOutroMonitor;
        return reserva;
    }
    TComando antes(m_dm.conexao, kSqlAntesDaReivindicacao);
    const TConsulta& lido = antes.texto(QStringLiteral("SERIE"), aNumeroSerie)
                                .inteiro(QStringLiteral("ID"), aId)
                                .executaEm(aTrabalho);
    if (lido.Fields(0).AsInteger() > 0) {
        reserva.situacao = TReserva::TSituacao::AparelhoPendente;
        return reserva;
    }
    const TCampo falhas = lido.Fields(1);
    if (!falhas.IsNull() && falhas.AsInteger() >= kFalhasQueBloqueiam) {
        reserva.situacao = TReserva::TSituacao::Bloqueado;
        reserva.falhas = falhas.AsInteger();
        return reserva;
    }
    const QString xml = lido.Fields(2).AsString();
    TComando(m_dm.conexao, kSqlInsereAndamento)
        .inteiro(QStringLiteral("ID"), aId)
        .texto(QStringLiteral("TIPO"), aTipoCupom)
        .texto(QStringLiteral("SERIE"), aNumeroSerie)
        .inteiro(QStringLiteral("SESSAO"), aSessao)
        .texto(QStringLiteral("DONO"), m_dm.identidade().dono)
        .executaEm(aTrabalho);
    m_dm.registraSessao(aTrabalho, aNumeroSerie, aSessao);
    TComando(m_dm.conexao, kSqlIncrementaAutorizacoes)
        .texto(QStringLiteral("NUMERO_SERIE"), aNumeroSerie)
        .executaEm(aTrabalho);
    reserva.situacao = TReserva::TSituacao::Reservado;
    reserva.documento = xml;
    return reserva;
}

TReserva TFilaDeCupons::reserva(qint32 aId, const QString& aTipoCupom, const QString& aNumeroSerie,
                                qint32 aSessao)
{
    const auto entrada = m_dm.uso().entra();
    TReserva reserva;
    comPrefixo(kErroReservar, [&] {
        try {
            m_dm.conexao.executa([&](TConexao::Trabalho& t) {
                reserva = reservaEm(t, aId, aTipoCupom, aNumeroSerie, aSessao);
            });
        } catch (const Fb::EFirebird& e) {
            if (!disputado(e))
                throw;
            reserva = TReserva();
        }
    });
    contaEncerramento(aId, reserva);
    return reserva;
}

void TFilaDeCupons::finalizaEm(TConexao::Trabalho& aTrabalho, qint32 aId, qint32 aSessaoReservada,
                               const TResultadoCupom& aResultado, bool aContaTentativa)
{
    TComando fim(m_dm.conexao, kSqlFinaliza);
    fim.inteiro(QStringLiteral("NUMERO"), aResultado.numero)
        .texto(QStringLiteral("CHAVE"), aResultado.chave)
        .texto(QStringLiteral("XML"), aResultado.xml)
        .texto(QStringLiteral("MENSAGEM"), aResultado.mensagem)
        .inteiro(QStringLiteral("SERIE"), aResultado.serie)
        .inteiro(QStringLiteral("RETORNO"), aResultado.retorno)
        .inteiro(QStringLiteral("SESSAO"), aResultado.sessao)
        .texto(QStringLiteral("PROCESSAMENTO"), Letras::kProcessado)
        .texto(QStringLiteral("CUPOM"), Letras::kFinalizado)
        .inteiro(QStringLiteral("MAIS"), aContaTentativa ? 1 : 0)
        .inteiro(QStringLiteral("ID"), aId)
        .texto(QStringLiteral("AGUARDANDO"), Letras::kAguardando);
    exigeAguardando(fim.executaEm(aTrabalho), aId);
    // The device answered a fiscal call: its next failure starts a quarantine afresh.
    TComando(m_dm.conexao, kSqlFimDaQuarentenaDoCupom)
        .inteiro(QStringLiteral("ID"), aId)
        .executaEm(aTrabalho);
    removeAndamento(m_dm.conexao, aTrabalho, aId, aSessaoReservada);
}

void TFilaDeCupons::finaliza(qint32 aId, qint32 aSessaoReservada, const TResultadoCupom& aResultado,
                             bool aContaTentativa)
{
    const auto entrada = m_dm.uso().entra();
    comContextoDoFim([&] {
        m_dm.conexao.executa([&](TConexao::Trabalho& t) {
            finalizaEm(t, aId, aSessaoReservada, aResultado, aContaTentativa);
            PontosDeMorte::passa(PontosDeMorte::kAntesDoFim);
        });
    });
    TMetricasDoMonitor::doProcesso().cupomEncerrado(aId, Letras::kFinalizado);
}

TReserva TFilaDeCupons::finalizaEReserva(const TFimDoCupom& aFim, qint32 aId,
                                         const QString& aTipoCupom, const QString& aNumeroSerie,
                                         qint32 aSessao)
{
    const auto entrada = m_dm.uso().entra();
    TReserva reserva;
    comContextoDoFim([&] {
        m_dm.conexao.executa([&](TConexao::Trabalho& t) {
            finalizaEm(t, aFim.id, aFim.sessao, aFim.resultado, aFim.contaTentativa);
            // A claim that finds its row or device taken by someone else at this moment gives
            // way, and only its own statements are undone: the end stays.
            TComando(m_dm.conexao, kSqlMarcaReserva).executaEm(t);
            try {
                reserva = reservaEm(t, aId, aTipoCupom, aNumeroSerie, aSessao);
            } catch (const Fb::EFirebird& e) {
                if (!disputado(e))
                    throw;
                TComando(m_dm.conexao, kSqlDesfazReserva).executaEm(t);
                reserva = TReserva();
            }
            PontosDeMorte::passa(PontosDeMorte::kFimEReserva);
        });
    });
    TMetricasDoMonitor::doProcesso().cupomEncerrado(aFim.id, Letras::kFinalizado);
    contaEncerramento(aId, reserva);
    return reserva;
}

void TFilaDeCupons::finalizaComErro(qint32 aId, qint32 aSessaoReservada, const QString& aMensagem,
                                    bool aContaTentativa)
{
    const auto entrada = m_dm.uso().entra();
    comPrefixo(kErroAtualizarStatus, [&] {
        m_dm.conexao.executa([&](TConexao::Trabalho& t) {
            TComando fim(m_dm.conexao, kSqlFinalizaComErro);
            fim.texto(QStringLiteral("PROCESSAMENTO"), Letras::kProcessado)
                .texto(QStringLiteral("CUPOM"), Letras::kErro)
                .texto(QStringLiteral("MENSAGEM"), aMensagem)
                .inteiro(QStringLiteral("MAIS"), aContaTentativa ? 1 : 0)
                .inteiro(QStringLiteral("ID"), aId)
                .texto(QStringLiteral("AGUARDANDO"), Letras::kAguardando);
            exigeAguardando(fim.executaEm(t), aId);
            removeAndamento(m_dm.conexao, t, aId, aSessaoReservada);
        });
    });
    TMetricasDoMonitor::doProcesso().cupomEncerrado(aId, Letras::kErro);
}

QStringList TFilaDeCupons::finalizaEmPartes(qint32 aId, qint32 aSessaoReservada,
                                            const TResultadoCupom& aResultado, bool aContaTentativa,
                                            const QString& aMensagem)
{
    const auto entrada = m_dm.uso().entra();
    QStringList naoGravados;
    comPrefixo(kErroAtualizarDados, [&] {
        m_dm.conexao.executa([&](TConexao::Trabalho& t) {
            naoGravados.clear();
            TComando fim(m_dm.conexao, kSqlFinalizaEmPartes);
            fim.texto(QStringLiteral("PROCESSAMENTO"), Letras::kProcessado)
                .texto(QStringLiteral("CUPOM"), Letras::kFinalizado)
                .inteiro(QStringLiteral("MAIS"), aContaTentativa ? 1 : 0)
                .inteiro(QStringLiteral("ID"), aId)
                .texto(QStringLiteral("AGUARDANDO"), Letras::kAguardando);
            exigeAguardando(fim.executaEm(t), aId);
            removeAndamento(m_dm.conexao, t, aId, aSessaoReservada);
            // Each statement that fails is undone alone (the server's statement savepoint), and
            // the transaction goes on with the next column.
            const auto grava = [&](const QString& aColuna,
                                   const std::function<void(TComando&)>& aLiga, bool aPresente) {
                if (!aPresente) {
                    naoGravados << aColuna;
                    return;
                }
                TComando coluna(
                    m_dm.conexao,
                    QStringLiteral("UPDATE TB_CUPOM SET %1 = :VALOR WHERE ID = :ID").arg(aColuna));
                coluna.inteiro(QStringLiteral("ID"), aId);
                aLiga(coluna);
                try {
                    coluna.executaEm(t);
                } catch (const EVorantis& e) {
                    if (!valorRecusado(e))
                        throw;
                    naoGravados << aColuna;
                }
            };
            const auto inteiro = [](qint64 aValor) {
                return [aValor](TComando& c) {
                    c.inteiro(QStringLiteral("VALOR"), aValor);
                };
            };
            const auto texto = [](const QString& aValor) {
                return [aValor](TComando& c) {
                    c.texto(QStringLiteral("VALOR"), aValor);
                };
            };
            grava(QStringLiteral("CHAVE"), texto(aResultado.chave), !aResultado.chave.isEmpty());
            grava(QStringLiteral("NUMERO_CUPOM"), inteiro(aResultado.numero),
                  aResultado.numero != 0);
            grava(QStringLiteral("XML_AUTORIZADO"), texto(aResultado.xml),
                  !aResultado.xml.isEmpty());
            grava(QStringLiteral("NUMERO_SERIE_SAT"), inteiro(aResultado.serie),
                  aResultado.serie != 0);
            grava(QStringLiteral("CODIGO_RETORNO"), inteiro(aResultado.retorno),
                  aResultado.retorno != 0);
            grava(QStringLiteral("NUMERO_SESSAO"), inteiro(aResultado.sessao),
                  aResultado.sessao != 0);
            QString mensagem = aMensagem;
            if (!naoGravados.isEmpty())
                mensagem +=
                    QStringLiteral("; não gravado: ") + naoGravados.join(QStringLiteral(", "));
            grava(QStringLiteral("MENSAGEM"), texto(mensagem), true);
            if (naoGravados.endsWith(QStringLiteral("MENSAGEM"))) {
                // The message itself was refused (a character the database cannot hold): a plain
                // one that names the same columns.
                naoGravados.removeLast();
                TComando(m_dm.conexao,
                         QStringLiteral("UPDATE TB_CUPOM SET MENSAGEM = :VALOR WHERE ID = :ID"))
                    .texto(QStringLiteral("VALOR"),
                           QStringLiteral("CUPOM AUTORIZADO PELO APARELHO; NAO GRAVADO: ") +
                               (naoGravados + QStringList{QStringLiteral("MENSAGEM")})
                                   .join(QStringLiteral(", ")))
                    .inteiro(QStringLiteral("ID"), aId)
                    .executaEm(t);
                naoGravados << QStringLiteral("MENSAGEM");
            }
        });
    });
    TMetricasDoMonitor::doProcesso().cupomEncerrado(aId, Letras::kFinalizado);
    return naoGravados;
}

QString TFilaDeCupons::documento(qint32 aId)
{
    const auto entrada = m_dm.uso().entra();
    QString documento;
    comPrefixo(kErroEmAndamento, [&] {
        m_dm.conexao.le([&](TConexao::Trabalho& t) {
            TComando consulta(m_dm.conexao, kSqlDocumento);
            documento =
                consulta.inteiro(QStringLiteral("ID"), aId).executaEm(t).Fields(0).AsString();
        });
    });
    return documento;
}

void TFilaDeCupons::libera(qint32 aId, qint32 aSessaoReservada)
{
    const auto entrada = m_dm.uso().entra();
    comPrefixo(kErroLiberar, [&] {
        m_dm.conexao.executa([&](TConexao::Trabalho& t) {
            removeAndamento(m_dm.conexao, t, aId, aSessaoReservada);
        });
    });
}

QList<TCupomEmAndamento> TFilaDeCupons::emAndamento()
{
    const auto entrada = m_dm.uso().entra();
    QList<TCupomEmAndamento> reivindicacoes;
    comPrefixo(kErroEmAndamento, [&] {
        // Only the monitor that drives a device can ask it what became of its coupons.
        const QStringList aparelhos = AparelhosDoMonitor::le();
        TConsulta consulta(m_dm.conexao);
        consulta.setSQL(kSqlEmAndamento.arg(
            AparelhosDoMonitor::filtro(QStringLiteral("E.NUMERO_SERIE"), aparelhos)));
        AparelhosDoMonitor::liga(consulta, aparelhos);
        consulta.ParamByName(QStringLiteral("DONO")).setAsString(m_dm.identidade().dono);
        consulta.Le();
        for (; !consulta.Eof(); consulta.Next()) {
            TCupomEmAndamento cupom;
            cupom.idCupom = consulta.Fields(0).AsInteger();
            cupom.tipo = consulta.Fields(1).AsString();
            cupom.numeroSerie = consulta.Fields(2).AsString();
            cupom.sessao = consulta.Fields(3).AsInteger();
            cupom.nVenda = consulta.Fields(4).AsString();
            cupom.falhas = consulta.Fields(5).AsInteger();
            reivindicacoes.append(cupom);
        }
    });
    return reivindicacoes;
}
