// The changes of the persistence module to waiting coupon rows that no claim holds: each is made
// on the locked row, only while it still waits and no claim holds it, so that a monitor whose
// queue is out of date never writes over a row that another monitor has claimed or ended.
#include "common/Erro.h"
#include "common/MetricasDoMonitor.h"
#include "data/ComPrefixo.h"
#include "data/Comando.h"
#include "data/DataModule.h"
#include "data/Letras.h"

namespace
{

// The return codes with which a device authorises a sale and a cancellation.
constexpr qint32 kVendaAutorizada = 6000;
constexpr qint32 kCancelamentoAutorizado = 7000;

const QString kErroMudarEmEspera = QStringLiteral("[ERRO AO INCREMENTAR TENTATIVAS]: ");

// Claimed rows are left out before the lock, so that a row in flight elsewhere is never locked
// here; a claim committed between that look and the lock is seen by the second look below, made
// while the row is locked (a claim locks the row before it writes its record).
const QString kSqlTravaEmEspera =
    QStringLiteral("SELECT ") + kColunasEmEspera +
    QStringLiteral(
        " FROM TB_CUPOM WHERE ID = :ID "
        "AND STATUS_PROCESSAMENTO = :STATUS AND NOT EXISTS (SELECT 1 FROM TB_CUPOM_EM_ANDAMENTO E "
        "WHERE E.ID_CUPOM = TB_CUPOM.ID) WITH LOCK");
const QString kSqlReservado =
    QStringLiteral("SELECT COUNT(*) FROM TB_CUPOM_EM_ANDAMENTO WHERE ID_CUPOM = :ID");
const QString kSqlContaTentativas = QStringLiteral(
    "UPDATE TB_CUPOM SET TENTATIVAS = COALESCE(TENTATIVAS, 0) + :MAIS WHERE ID = :ID");
const QString kSqlEncerraEmEspera = QStringLiteral(
    "UPDATE TB_CUPOM SET TENTATIVAS = COALESCE(TENTATIVAS, 0) + :MAIS, "
    "STATUS_PROCESSAMENTO = :PROCESSAMENTO, STATUS_CUPOM = :CUPOM, MENSAGEM = :MENSAGEM "
    "WHERE ID = :ID");

bool escreve(TConexao& aConexao, TConexao::Trabalho& aTrabalho, qint32 aId,
             const TMudancaNaEspera& aMudanca)
{
    if (aMudanca.vazia())
        return false;
    if (aMudanca.statusCupom.isEmpty()) {
        TComando(aConexao, kSqlContaTentativas)
            .inteiro(QStringLiteral("MAIS"), aMudanca.maisTentativas)
            .inteiro(QStringLiteral("ID"), aId)
            .executaEm(aTrabalho);
        return true;
    }
    TComando(aConexao, kSqlEncerraEmEspera)
        .inteiro(QStringLiteral("MAIS"), aMudanca.maisTentativas)
        .texto(QStringLiteral("PROCESSAMENTO"), Letras::kProcessado)
        .texto(QStringLiteral("CUPOM"), aMudanca.statusCupom)
        .texto(QStringLiteral("MENSAGEM"), aMudanca.mensagem)
        .inteiro(QStringLiteral("ID"), aId)
        .executaEm(aTrabalho);
    return true;
}

} // namespace

TMudancaNaEspera encerramentoSemEnvio(const TCupomEmEspera& aCupom)
{
    TMudancaNaEspera mudanca;
    const bool cancelamento = aCupom.tipo == Letras::kCancelamento;
    const bool autorizado =
        aCupom.retorno == kVendaAutorizada || aCupom.retorno == kCancelamentoAutorizado;
    if (aCupom.statusCupom == Letras::kFinalizado || (!aCupom.chave.isEmpty() && autorizado)) {
        // Sent again, it would be authorised again: a second coupon for one sale.
        mudanca.statusCupom = Letras::kFinalizado;
        const QString chave = aCupom.chave.isEmpty() ? QStringLiteral("não gravada") : aCupom.chave;
        mudanca.mensagem =
            (cancelamento ? QStringLiteral("CANCELAMENTO JÁ AUTORIZADO")
                          : QStringLiteral("CUPOM JÁ AUTORIZADO")) +
            QStringLiteral(" (CHAVE %1); VOLTOU À FILA E NÃO FOI ENVIADO DE NOVO").arg(chave);
        return mudanca;
    }
    if (aCupom.tamanho > kTamanhoMaximoDoDocumento) {
        mudanca.statusCupom = Letras::kErro;
        // A cancellation's attempt was counted before its device was asked.
        mudanca.maisTentativas = cancelamento ? 0 : 1;
        mudanca.mensagem = QStringLiteral("DOCUMENTO COM %1 BYTES, ACIMA DO LIMITE DE %2 BYTES "
                                          "(1500 KB) DO APARELHO SAT; NÃO FOI ENVIADO")
                               .arg(aCupom.tamanho)
                               .arg(kTamanhoMaximoDoDocumento);
    }
    return mudanca;
}

TCupomEmEspera cupomEmEspera(const TConsulta& aLinha)
{
    TCupomEmEspera cupom;
    cupom.tentativas = aLinha.Fields(0).AsInteger();
    cupom.tipo = aLinha.Fields(2).AsString();
    cupom.chave = aLinha.Fields(3).AsString();
    cupom.statusCupom = aLinha.Fields(4).AsString();
    cupom.tamanho = aLinha.Fields(5).AsLargeInt();
    cupom.retorno = aLinha.Fields(6).AsInteger();
    return cupom;
}

bool Tdm::doMudaCupomEmEspera(
    qint32 aId, const std::function<TMudancaNaEspera(const TCupomEmEspera&)>& aMudanca)
{
    const auto entrada = m_uso.entra();
    bool escrito = false;
    TMudancaNaEspera mudanca;
    comPrefixo(kErroMudarEmEspera, [&] {
        try {
            conexao.executa([&](TConexao::Trabalho& t) {
                escrito = false;
                TComando trava(conexao, kSqlTravaEmEspera);
                trava.inteiro(QStringLiteral("ID"), aId)
                    .texto(QStringLiteral("STATUS"), Letras::kAguardando);
                const TConsulta& linha = trava.executaEm(t);
                if (linha.IsEmpty() || linha.Fields(1).AsString() != Letras::kAguardando)
                    return;
                const TCupomEmEspera cupom = cupomEmEspera(linha);
                TComando reservado(conexao, kSqlReservado);
                reservado.inteiro(QStringLiteral("ID"), aId);
                if (reservado.executaEm(t).Fields(0).AsInteger() != 0)
                    return;
                mudanca = aMudanca(cupom);
                escrito = escreve(conexao, t, aId, mudanca);
            });
        } catch (const Fb::EFirebird& e) {
            // Another monitor is claiming or ending the row at this moment: it is theirs.
            if (!disputado(e))
                throw;
            escrito = false;
        }
    });
    if (escrito && !mudanca.statusCupom.isEmpty())
        TMetricasDoMonitor::doProcesso().cupomEncerrado(aId, mudanca.statusCupom);
    return escrito;
}
