// vorantis-pdv --http as a real process against the real service: the sale's road through the
// front, from a folder without Config.ini, since a till on the API needs no database.
#include "../servico/ProcessoDoPdv.h"
#include "ProxyQueCorta.h"
#include "ServicoHttp.h"
#include "support/Sinal.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <csignal>

using namespace Qt::StringLiterals;
using ProcessoDoPdv::Execucao;
using ProcessoDoPdv::valor;

namespace
{

// Runs vorantis-pdv as a separate process against the service, from an empty folder.
class PdvPelaApi : public ServicoHttp
{
protected:
    static QString amostra() { return QStringLiteral(VORANTIS_SOURCE_DIR "/samples/venda.xml"); }

    static QString url(quint16 aPorta) { return u"http://127.0.0.1:%1"_s.arg(aPorta); }

    // The till's environment, with the token of the variable or without any.
    static QProcessEnvironment ambiente(const QByteArray& aToken = {})
    {
        // Any VORANTIS_TOKEN from the caller's environment is removed first, so only the token a
        // case asks for reaches the till.
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.remove(u"VORANTIS_TOKEN"_s);
        if (!aToken.isEmpty())
            ambiente.insert(u"VORANTIS_TOKEN"_s, QString::fromLatin1(aToken));
        return ambiente;
    }

    // Runs the till in the caixa folder, with a default limit of 60 s.
    Execucao pdv(const QStringList& aArgumentos, const QProcessEnvironment& aAmbiente,
                 int aMs = 60000)
    {
        return ProcessoDoPdv::roda(caixa.caminho(), aArgumentos, servico.get(), aMs, aAmbiente);
    }

    // The query must name its column N and return at least one row.
    qint64 conta(const QString& aSql)
    {
        return banco.consulta(aSql).first().value(u"N"_s).toLongLong();
    }

    // The till's working folder, which has no Config.ini.
    PastaDeTeste caixa;
};

TEST_F(PdvPelaApi, ASaleAndItsCancellationGoThroughTheFrontAndEndAuthorised)
{
    registraAparelho(u"900004019"_s, 0, ConfiguracaoEmulador::pronta());
    ASSERT_TRUE(aguardaEscuta(inicia()));

    // The token from the environment, where ps does not show it.
    const Execucao venda = pdv({u"venda"_s, amostra(), u"--caixa"_s, u"7"_s, u"--venda"_s,
                                u"H-15"_s, u"--esperar"_s, u"30"_s, u"--http"_s, url(porta)},
                               ambiente(kTokenPdv));
    ASSERT_EQ(venda.codigo, 0) << venda.saida.toStdString()
                               << venda.erros.join(u'\n').toStdString();
    const QList<QVariantMap> vendas = banco.consulta(u"SELECT * FROM TB_CUPOM"_s);
    ASSERT_EQ(vendas.size(), 1);
    const QVariantMap& linha = vendas.first();
    const qint32 id = linha.value(u"ID"_s).toInt();
    // The first line of the till's output names the sale and the id of the row the front created.
    EXPECT_TRUE(venda.saida.startsWith(u"Cupom H-15 na fila (ID %1)"_s.arg(id)))
        << venda.saida.toStdString();
    EXPECT_EQ(linha.value(u"NUMERO_CAIXA"_s), 7);
    EXPECT_EQ(linha.value(u"TIPO_CUPOM"_s), u"V"_s);
    EXPECT_EQ(linha.value(u"N_VENDA"_s), u"H-15"_s);
    EXPECT_EQ(linha.value(u"STATUS_CUPOM"_s), u"F"_s);
    // valor reads a field from the till's output, which must agree with the table row.
    EXPECT_EQ(valor(venda.saida, u"STATUS_CUPOM"_s), u"F"_s);
    EXPECT_EQ(valor(venda.saida, u"CHAVE"_s), linha.value(u"CHAVE"_s).toString());
    EXPECT_EQ(valor(venda.saida, u"CHAVE"_s).size(), 44) << venda.saida.toStdString();
    EXPECT_EQ(valor(venda.saida, u"NUMERO_CUPOM"_s), linha.value(u"NUMERO_CUPOM"_s).toString());
    EXPECT_EQ(valor(venda.saida, u"NUMERO_SERIE_SAT"_s), u"900004019"_s);
    EXPECT_EQ(valor(venda.saida, u"CODIGO_RETORNO"_s), u"6000"_s);
    EXPECT_TRUE(linha.value(u"XML_ENVIADO"_s).toString().contains(u"PÃO FRANCÊS"_s))
        << "the accents reach the table unchanged through the UTF-8 body";
    // Exactly one key row is expected, and it points at the coupon.
    const QList<QVariantMap> chaves =
        banco.consulta(u"SELECT CHAVE, ID_CUPOM FROM TB_CHAVE_IDEMPOTENCIA"_s);
    ASSERT_EQ(chaves.size(), 1) << "the sale went with a key";
    EXPECT_EQ(chaves.first().value(u"ID_CUPOM"_s).toInt(), id);

    const QString autorizado = caixa.arquivo(u"autorizado.xml"_s);
    // The cancellation is given the authorised XML that the sale stored.
    escreveArquivo(autorizado, linha.value(u"XML_AUTORIZADO"_s).toString().toUtf8());
    // The token on the command line this time, with none in the environment.
    const Execucao cancela =
        pdv({u"cancela"_s, autorizado, u"--serie"_s, u"900004019"_s, u"--esperar"_s, u"30"_s,
             u"--http"_s, url(porta), u"--token"_s, QString::fromLatin1(kTokenPdv)},
            ambiente());
    ASSERT_EQ(cancela.codigo, 0) << cancela.saida.toStdString()
                                 << cancela.erros.join(u'\n').toStdString();
    EXPECT_EQ(valor(cancela.saida, u"CODIGO_RETORNO"_s), u"7000"_s);
    // The cancellation carries a key of its own, distinct from the sale's.
    EXPECT_NE(valor(cancela.saida, u"CHAVE"_s), valor(venda.saida, u"CHAVE"_s));
    const QVariantMap cancelamento =
        banco.consulta(u"SELECT * FROM TB_CUPOM WHERE TIPO_CUPOM = 'C'"_s).value(0);
    EXPECT_EQ(cancelamento.value(u"STATUS_CUPOM"_s), u"F"_s);
    EXPECT_EQ(cancelamento.value(u"NUMERO_SERIE_SAT"_s).toString(), u"900004019"_s);
    EXPECT_EQ(valor(cancela.saida, u"CHAVE"_s), cancelamento.value(u"CHAVE"_s).toString());
    EXPECT_EQ(conta(u"SELECT COUNT(DISTINCT CHAVE) AS N FROM TB_CHAVE_IDEMPOTENCIA"_s), 2)
        << "each coupon with a key of its own";
}

// A refused invocation: the till's arguments, the token set in its environment, and the text that
// its one error line must contain.
struct Recusada {
    const char* caso;
    QStringList argumentos;
    QByteArray tokenNoAmbiente;
    QString mensagem; // part of the one line on the error stream
};

TEST_F(PdvPelaApi, ATokenOrAddressTheFrontRefusesEndsWithOneClearLineAndCodeThree)
{
    inicia();
    quint16 fechada = 0;
    {
        // The port is taken and then released when the server is destroyed, so nothing listens on
        // it afterwards.
        QTcpServer livre;
        ASSERT_TRUE(livre.listen(QHostAddress::LocalHost));
        fechada = livre.serverPort();
    }
    const QString nossa = url(porta);
    const QList<Recusada> casos{
        {"an unknown token",
         {u"venda"_s, amostra(), u"--http"_s, nossa, u"--token"_s, u"de-ninguem"_s},
         {},
         u"o Vorantis recusou o pedido (HTTP 401): token ausente ou desconhecido"_s},
        {"an unknown token in the environment",
         {u"venda"_s, amostra(), u"--http"_s, nossa},
         "de-ninguem",
         u"(HTTP 401)"_s},
        {"a reading token",
         {u"cancela"_s, amostra(), u"--serie"_s, u"9"_s, u"--http"_s, nossa, u"--token"_s,
          QString::fromLatin1(kTokenLeitura)},
         {},
         u"(HTTP 403): o token de leitura não permite esta operação"_s},
        {"a load with an unknown token, before any station starts",
         {u"carga"_s, u"--vendas"_s, u"3"_s, u"--http"_s, nossa, u"--token"_s, u"x"_s},
         {},
         u"(HTTP 401)"_s},
        {"no token at all", {u"venda"_s, amostra(), u"--http"_s, nossa}, {}, u"VORANTIS_TOKEN"_s},
        {"a token without --http",
         {u"venda"_s, amostra(), u"--token"_s, u"x"_s},
         {},
         u"--token só vale com --http"_s},
        {"https", {u"venda"_s, amostra(), u"--http"_s, u"https://127.0.0.1:1"_s}, "x", u"TLS"_s},
        {"not a URL", {u"venda"_s, amostra(), u"--http"_s, u"127.0.0.1"_s}, "x", u"http://"_s},
        {"nothing listening, after every attempt",
         {u"venda"_s, amostra(), u"--http"_s, url(fechada)},
         kTokenPdv,
         u"sem resposta do Vorantis em http://127.0.0.1:%1"_s.arg(fechada)},
    };
    // Every case must exit with code 3 and write one prefixed line to the error stream and nothing
    // to standard output.
    for (const Recusada& caso : casos) {
        SCOPED_TRACE(caso.caso);
        const Execucao e = pdv(caso.argumentos, ambiente(caso.tokenNoAmbiente));
        EXPECT_EQ(e.codigo, 3);
        ASSERT_EQ(e.erros.size(), 1) << e.erros.join(u'\n').toStdString();
        EXPECT_TRUE(e.erros.first().startsWith(u"vorantis-pdv: "_s));
        EXPECT_TRUE(e.erros.first().contains(caso.mensagem)) << e.erros.first().toStdString();
        EXPECT_EQ(e.saida, QString());
    }
    // None of the refused runs created a coupon.
    EXPECT_EQ(linhasDeCupom(), 0);
}

// The connection of the sale's first request is cut, once the front has taken it, in the two
// places a till cannot tell apart: the answer lost on the way back, or no answer at all. The
// till sends it again with the same key, and the front returns the coupon the first one made.
TEST_F(PdvPelaApi, ASaleSentAgainAfterACutConnectionKeepsItsKeyAndMakesNoSecondRow)
{
    registraAparelho(u"900000001"_s, 0, ConfiguracaoEmulador::pronta());
    ASSERT_TRUE(aguardaEscuta(inicia()));
    // The till cannot distinguish these two cuts.
    const std::pair<const char*, ProxyQueCorta::Corte> cortes[] = {
        {"the answer lost", ProxyQueCorta::Corte::NaResposta},
        {"cut as soon as the request is through", ProxyQueCorta::Corte::DepoisDoPedido},
    };
    int n = 0;
    for (const auto& [caso, corte] : cortes) {
        SCOPED_TRACE(caso);
        // A sale number per case, so the row query matches only that case's sale.
        const QString numero = u"R-%1"_s.arg(++n);
        // A new proxy for each case, cutting only its first request, so the retry goes through.
        ProxyQueCorta proxy(porta, corte, [](int aPedido) { return aPedido == 1; });
        const Execucao e = pdv({u"venda"_s, amostra(), u"--venda"_s, numero, u"--esperar"_s,
                                u"30"_s, u"--http"_s, url(proxy.porta())},
                               ambiente(kTokenPdv));
        ASSERT_EQ(e.codigo, 0) << e.saida.toStdString() << e.erros.join(u'\n').toStdString();

        QList<ProxyQueCorta::Pedido> postados;
        for (const ProxyQueCorta::Pedido& pedido : proxy.pedidos())
            if (pedido.metodo == "POST")
                postados.append(pedido);
        // Only POSTs are counted here; the till may make other requests as well.
        ASSERT_EQ(postados.size(), 2) << "the till sent the sale again after the cut";
        EXPECT_TRUE(postados[0].cortado);
        EXPECT_FALSE(postados[1].cortado);
        EXPECT_FALSE(postados[0].chave.isEmpty());
        // The retry repeats the first attempt's key and body byte for byte.
        EXPECT_EQ(postados[1].chave, postados[0].chave);
        EXPECT_EQ(postados[1].corpo, postados[0].corpo);

        const QList<QVariantMap> linhas =
            banco.consulta(u"SELECT ID, STATUS_CUPOM, CHAVE FROM TB_CUPOM WHERE N_VENDA = :V"_s,
                           {{u"V"_s, numero}});
        ASSERT_EQ(linhas.size(), 1) << "one row for the sale, however many attempts";
        EXPECT_EQ(linhas.first().value(u"STATUS_CUPOM"_s), u"F"_s);
        EXPECT_EQ(valor(e.saida, u"CHAVE"_s), linhas.first().value(u"CHAVE"_s).toString());
        const QList<QVariantMap> chave =
            banco.consulta(u"SELECT ID_CUPOM FROM TB_CHAVE_IDEMPOTENCIA WHERE CHAVE = :C"_s,
                           {{u"C"_s, QString::fromLatin1(postados[0].chave)}});
        ASSERT_EQ(chave.size(), 1);
        // The key leads to the one row created for that sale.
        EXPECT_EQ(chave.first().value(u"ID_CUPOM"_s), linhas.first().value(u"ID"_s));
    }
    // One row from each case.
    EXPECT_EQ(linhasDeCupom(), 2);
}

TEST_F(PdvPelaApi, ALoadThroughConnectionsCutNowAndThenProcessesEachSaleOnce)
{
    registraAparelho(u"900000001"_s, 0, ConfiguracaoEmulador::pronta());
    registraAparelho(u"900000002"_s, 0, ConfiguracaoEmulador::pronta());
    ASSERT_TRUE(aguardaEscuta(inicia()));
    // Every fourth request through the proxy loses its answer.
    ProxyQueCorta proxy(porta, ProxyQueCorta::Corte::NaResposta,
                        [](int aPedido) { return aPedido % 4 == 0; });
    const QString latencias = caixa.arquivo(u"latencias.txt"_s);

    // 30 sales over 3 stations, each sale's latency written to the file, with a limit of 120 s.
    const Execucao e = pdv({u"carga"_s, u"--vendas"_s, u"30"_s, u"--caixas"_s, u"3"_s,
                            u"--latencias"_s, latencias, u"--http"_s, url(proxy.porta())},
                           ambiente(kTokenPdv), 120000);

    ASSERT_EQ(e.codigo, 0) << e.erros.join(u'\n').toStdString();
    EXPECT_TRUE(e.saida.contains(u"Vendas com resultado: 30 de 30 pedidas (30 concluídas)"_s))
        << e.saida.toStdString();
    // A summary line must show 30 next to status F.
    EXPECT_TRUE(QRegularExpression(u"^ +30  F$"_s, QRegularExpression::MultilineOption)
                    .match(e.saida)
                    .hasMatch())
        << e.saida.toStdString();
    // One latency line per sale.
    EXPECT_EQ(
        QString::fromUtf8(conteudoDoArquivo(latencias)).split(u'\n', Qt::SkipEmptyParts).size(),
        30);
    EXPECT_EQ(linhasDeCupom(), 30);
    EXPECT_EQ(conta(u"SELECT COUNT(*) AS N FROM TB_CUPOM WHERE STATUS_CUPOM = 'F'"_s), 30);
    EXPECT_EQ(conta(u"SELECT COUNT(DISTINCT N_VENDA) AS N FROM TB_CUPOM"_s), 30);
    EXPECT_EQ(conta(u"SELECT COUNT(DISTINCT NUMERO_CAIXA) AS N FROM TB_CUPOM"_s), 3)
        << "every station sold";
    EXPECT_EQ(conta(u"SELECT COUNT(*) AS N FROM TB_CHAVE_IDEMPOTENCIA"_s), 30);

    // Splits the POSTs' keys into those that were cut and those that were answered.
    QSet<QByteArray> chavesCortadas;
    QSet<QByteArray> chavesAtendidas;
    for (const ProxyQueCorta::Pedido& pedido : proxy.pedidos()) {
        if (pedido.metodo != "POST")
            continue;
        (pedido.cortado ? chavesCortadas : chavesAtendidas).insert(pedido.chave);
    }
    EXPECT_GE(chavesCortadas.size(), 5) << "the proxy cut sales, not only other requests";
    // Every cut key also appears among the answered ones, so every sale that was cut was sent
    // again.
    EXPECT_TRUE(chavesAtendidas.contains(chavesCortadas))
        << "each sale cut was sent again under its key";
    // 30 distinct answered keys, one for each sale.
    EXPECT_EQ(chavesAtendidas.size(), 30);
}

// The stations share one event loop here, so Ctrl-C must end a loop that is busy with the sales
// in flight, not a set of threads.
TEST_F(PdvPelaApi, AnInterruptedLoadStopsPostingWaitsForItsSalesAndSummarisesThem)
{
    ConfiguracaoEmulador lento = ConfiguracaoEmulador::pronta();
    // 200 ms per call keeps sales in flight when the interrupt arrives.
    lento.latenciaMs = 200;
    registraAparelho(u"900000001"_s, 0, lento);
    ASSERT_TRUE(aguardaEscuta(inicia()));
    QProcess processo;
    // Started without waiting, so that it can be interrupted partway through.
    ProcessoDoPdv::inicia(
        processo, caixa.caminho(),
        {u"carga"_s, u"--vendas"_s, u"1000"_s, u"--caixas"_s, u"3"_s, u"--http"_s, url(porta)},
        ambiente(kTokenPdv));
    // Waits until at least three rows have STATUS_PROCESSAMENTO 'P', so the load is under way.
    ASSERT_TRUE(servico->esperaAte([&] {
        return conta(u"SELECT COUNT(*) AS N FROM TB_CUPOM WHERE STATUS_PROCESSAMENTO = 'P'"_s) >= 3;
    }));

    // Fails if the process had already exited before the signal was sent.
    ASSERT_TRUE(sinalizaSeRodando(processo, SIGINT)) << "the load ended before the interruption";
    // Gives the interrupted load up to 60 s to finish the sales it already posted.
    servico->esperaAte([&] { return ProcessoDoPdv::terminou(processo); }, 60000);
    const Execucao e = ProcessoDoPdv::conclui(processo, 1000);

    ASSERT_EQ(e.codigo, 0) << e.erros.join(u'\n').toStdString();
    EXPECT_TRUE(e.erros.contains(u"Interrompido: resumo das vendas já inseridas."_s));
    const qint64 inseridas = linhasDeCupom();
    // The interrupt stopped the load before all 1000 sales were posted.
    EXPECT_LT(inseridas, 1000);
    EXPECT_EQ(conta(u"SELECT COUNT(*) AS N FROM TB_CUPOM WHERE STATUS_PROCESSAMENTO = 'P'"_s),
              inseridas)
        << "every sale posted before the interruption got its result";
    // The summary counts only the sales that were inserted.
    EXPECT_TRUE(e.saida.contains(
        u"Vendas com resultado: %1 de 1000 pedidas (%1 concluídas)"_s.arg(inseridas)))
        << e.saida.toStdString();
}

} // namespace
