// Rows that must not reach a device end without being sent: a finished row put back to "A" (it
// would be authorised a second time) and a document longer than a device takes (read whole, it
// would fill the service's memory, the sent-documents folder and the log).
#include "AmbientePasses.h"
#include "common/PastaBase.h"

#include <QDirIterator>

using namespace Qt::StringLiterals;

namespace
{

// A run mode for the pass. paralelo chooses processaVendasEmParalelo over processaVendas, and nome
// becomes the test-name suffix.
struct CasoDeModo {
    const char* nome;
    bool paralelo;
};

// gtest calls this to print the parameter in failure messages, showing the mode name instead of
// raw bytes.
void PrintTo(const CasoDeModo& aCaso, std::ostream* aSaida)
{
    *aSaida << aCaso.nome;
}

class SemEnvio : public ComAparelhos, public ::testing::WithParamInterface<CasoDeModo>
{
protected:
    // Every test in this suite runs once per mode, so both passes must keep the same rules.
    void processa()
    {
        if (GetParam().paralelo)
            processaVendasEmParalelo();
        else
            processaVendas();
    }

    // Bytes of every file saved under the folder of sent documents.
    static qint64 bytesEnviados()
    {
        qint64 total = 0;
        // Subdirectories are included, so documents saved in nested folders under ENVIADO count
        // too.
        QDirIterator arquivos(PastaBase::sob({u"ENVIADO"_s}), QDir::Files,
                              QDirIterator::Subdirectories);
        while (arquivos.hasNext())
            total += arquivos.nextFileInfo().size();
        return total;
    }
};

// The first pass authorises the row, giving status F and a 44-character key. The row is then put
// back to "A", and the second pass must only set it to "P" with a message, touching the device no
// more.
TEST_P(SemEnvio, AFinishedSalePutBackToWaitingIsNotSentAgainAndKeepsItsResults)
{
    const DispositivoEmulado& aparelho = registraAparelho(u"900000001"_s);
    const qint32 venda = insereVenda(u"601"_s);
    processa();
    const QVariantMap autorizada = cupom(venda);
    ASSERT_EQ(autorizada.value(u"STATUS_CUPOM"_s), u"F"_s);
    const QString chave = autorizada.value(u"CHAVE"_s).toString();
    ASSERT_EQ(chave.size(), 44);

    // The point of sale (or an operator) puts the finished row back in the queue.
    banco.executa(u"UPDATE TB_CUPOM SET STATUS_PROCESSAMENTO = 'A' WHERE ID = :ID"_s,
                  {{u"ID"_s, venda}});
    // Resetting the log before the second pass keeps the first pass's lines out of the count
    // checked at the end.
    log.zera();
    processa();

    const QVariantMap linha = cupom(venda);
    EXPECT_EQ(linha.value(u"STATUS_PROCESSAMENTO"_s), u"P"_s);
    EXPECT_EQ(linha.value(u"STATUS_CUPOM"_s), u"F"_s);
    EXPECT_EQ(linha.value(u"CHAVE"_s), chave);
    // These columns must equal their values after the first pass; TENTATIVAS unchanged means the
    // second pass counted no attempt.
    for (const QString& coluna : {u"XML_AUTORIZADO"_s, u"NUMERO_CUPOM"_s, u"NUMERO_SESSAO"_s,
                                  u"CODIGO_RETORNO"_s, u"NUMERO_SERIE_SAT"_s, u"TENTATIVAS"_s})
        EXPECT_EQ(linha.value(coluna), autorizada.value(coluna)) << coluna.toStdString();
    const QString mensagem = u"CUPOM JÁ AUTORIZADO (CHAVE %1); VOLTOU À FILA E NÃO FOI ENVIADO "
                             "DE NOVO"_s.arg(chave);
    EXPECT_EQ(linha.value(u"MENSAGEM"_s), mensagem);
    EXPECT_EQ(cuponsEmitidos(aparelho), 1);
    // The single call is the first pass's, so the device never saw the sale again.
    EXPECT_EQ(chamadas(aparelho, u"EnviarDadosVenda"_s), 1);
    // No claim is left in progress after the row is skipped.
    EXPECT_TRUE(emAndamento().isEmpty());
    EXPECT_EQ(log.linhas().filter(u"Venda 601 não enviada: "_s + mensagem).size(), 1)
        << log.linhas().join(u'\n').toStdString();
}

TEST_P(SemEnvio, ADocumentLongerThanADeviceTakesEndsAsAnErrorUnread)
{
    const DispositivoEmulado& aparelho = registraAparelho(u"900000001"_s);
    // The padding is 2 × 1024 × 1024 = 2,097,152 bytes of 'x', so the UTF-8 size is above the
    // 1,536,000-byte limit whatever the sample sale's size.
    const QString grande = vendaDeAmostra() + u"<!--"_s + QString(2 * 1024 * 1024, u'x') + u"-->"_s;
    const qint32 venda = insereVenda(u"602"_s, {}, grande);
    // A normal sale queued after the long one shows the pass goes on past it; it accounts for the
    // one EnviarDadosVenda call.
    const qint32 normal = insereVenda(u"603"_s);

    processa();

    const QVariantMap linha = cupom(venda);
    EXPECT_EQ(linha.value(u"STATUS_PROCESSAMENTO"_s), u"P"_s);
    EXPECT_EQ(linha.value(u"STATUS_CUPOM"_s), u"E"_s);
    const QString mensagem = u"DOCUMENTO COM %1 BYTES, ACIMA DO LIMITE DE 1536000 BYTES (1500 KB) "
                             "DO APARELHO SAT; NÃO FOI ENVIADO"_s.arg(grande.toUtf8().size());
    EXPECT_EQ(linha.value(u"MENSAGEM"_s), mensagem);
    // The rejected document still counts one attempt.
    EXPECT_EQ(linha.value(u"TENTATIVAS"_s), 1);
    EXPECT_EQ(cupom(normal).value(u"STATUS_CUPOM"_s), u"F"_s);
    EXPECT_EQ(chamadas(aparelho, u"EnviarDadosVenda"_s), 1);
    // Under 1 MiB means only the normal sale's document was saved, not the 2 MiB one.
    EXPECT_LT(bytesEnviados(), 1024 * 1024) << "the long document was saved as sent";
    EXPECT_EQ(
        log.linhas().filter(u"[ERRO MONITOR VENDAS] Venda 602 não enviada: "_s + mensagem).size(),
        1)
        << log.linhas().join(u'\n').toStdString();
    // No log line reaches 4096 characters, so the document's text was never written to the log.
    for (const QString& texto : log.linhas())
        EXPECT_LT(texto.size(), 4096);
}

// The lambda appends "Sequential" or "Parallel" to each test name.
INSTANTIATE_TEST_SUITE_P(Modos, SemEnvio,
                         ::testing::Values(CasoDeModo{"Sequential", false},
                                           CasoDeModo{"Parallel", true}),
                         [](const ::testing::TestParamInfo<CasoDeModo>& aInfo) {
                             return std::string(aInfo.param.nome);
                         });

// No mode parameter here: cancellations run only through processaCancelamentos.
class CancelamentoSemEnvio : public ComAparelhos
{
};

TEST_F(CancelamentoSemEnvio, ACancellationPutBackToWaitingIsNotCarriedOutAgain)
{
    const DispositivoEmulado& aparelho = registraAparelho(u"900000001"_s);
    // Authorises a sale straight on the device and returns the value insereCancelamento takes as
    // the sale to cancel.
    const QString venda = autorizaDireto(u"900000001"_s);
    const qint32 cancelamento = insereCancelamento(u"604"_s, venda, 900000001);
    processaCancelamentos();
    const QVariantMap cancelado = cupom(cancelamento);
    ASSERT_EQ(cancelado.value(u"STATUS_CUPOM"_s), u"F"_s)
        << cancelado.value(u"MENSAGEM"_s).toString().toStdString();

    banco.executa(u"UPDATE TB_CUPOM SET STATUS_PROCESSAMENTO = 'A' WHERE ID = :ID"_s,
                  {{u"ID"_s, cancelamento}});
    processaCancelamentos();

    const QVariantMap linha = cupom(cancelamento);
    EXPECT_EQ(linha.value(u"STATUS_PROCESSAMENTO"_s), u"P"_s);
    EXPECT_EQ(linha.value(u"STATUS_CUPOM"_s), u"F"_s);
    EXPECT_EQ(linha.value(u"CHAVE"_s), cancelado.value(u"CHAVE"_s));
    // Only the start of the message is checked: the fixed prefix and the cancellation's key.
    EXPECT_TRUE(linha.value(u"MENSAGEM"_s)
                    .toString()
                    .startsWith(u"CANCELAMENTO JÁ AUTORIZADO (CHAVE "_s +
                                cancelado.value(u"CHAVE"_s).toString()));
    // The single CancelarUltimaVenda call is the first pass's; the second pass did not cancel
    // again.
    EXPECT_EQ(chamadas(aparelho, u"CancelarUltimaVenda"_s), 1);
}

} // namespace
