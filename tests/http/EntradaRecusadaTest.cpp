/*
 * Sends requests the service must refuse and checks the status, the error text and that TB_CUPOM
 * stays empty. One parameterised fixture builds each Caso's headers from its token kind and
 * content type, so each case varies one thing: authentication, authorisation, route, content type,
 * XML, characters or query parameters. A second fixture checks body size limits with
 * ClienteHttp::pedeSemTodoOCorpo. That call sends only the start of an announced body, so a 413 or
 * 411 shows the refusal came before the rest was read.
 */
#include "ServicoHttp.h"

using namespace Qt::StringLiterals;

namespace
{

// Nenhum sends no Authorization header; Desconhecido sends a well-formed bearer token the service
// does not hold.
enum class Token { Nenhum, Desconhecido, Pdv, Leitura };

struct Caso {
    const char* nome;
    QByteArray metodo;
    QByteArray caminho;
    Token token;
    QByteArray tipo;
    QByteArray corpo;
    int status;
    // A part of the error message, when the client must be told something precise.
    QString mensagem;
};

// Lets gtest print a failing case by its name instead of by its raw bytes.
void PrintTo(const Caso& aCaso, std::ostream* aSaida)
{
    *aSaida << aCaso.nome;
}

// A small well-formed sale document, used where the body is not what the case is testing.
const QByteArray kVenda = "<CFe><infCFe versaoDadosEnt=\"0.07\"><ide/></infCFe></CFe>";

class EntradaRecusada : public ServicoHttp, public ::testing::WithParamInterface<Caso>
{
protected:
    void SetUp() override
    {
        ServicoHttp::SetUp();
        inicia();
    }

    QByteArray tokenDo(Token aToken)
    {
        switch (aToken) {
        case Token::Nenhum:
            return {};
        case Token::Desconhecido:
            return "pdv-de-teste-7f3b";
        case Token::Pdv:
            return kTokenPdv;
        case Token::Leitura:
            return kTokenLeitura;
        }
        return {};
    }
};

TEST_P(EntradaRecusada, IsAnsweredWithItsStatusAndInsertsNoRow)
{
    const Caso& caso = GetParam();
    ClienteHttp::Cabecalhos cabecalhos;
    // Headers are added only when the case asks for them, so NoContentType really sends no
    // Content-Type.
    if (caso.token != Token::Nenhum)
        cabecalhos.emplaceBack("Authorization", "Bearer " + tokenDo(caso.token));
    if (!caso.tipo.isEmpty())
        cabecalhos.emplaceBack("Content-Type", caso.tipo);
    const RespostaHttp resposta = cliente->pede(caso.metodo, caso.caminho, cabecalhos, caso.corpo);
    EXPECT_EQ(resposta.status, caso.status) << resposta.corpo.toStdString();
    EXPECT_TRUE(resposta.json().value(u"erro"_s).toString().contains(caso.mensagem))
        << resposta.corpo.toStdString();
    // Every refusal, including late ones such as unencodable characters (422), must leave no
    // coupon row.
    EXPECT_EQ(linhasDeCupom(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, EntradaRecusada,
    ::testing::Values(
        Caso{"NoToken",
             "POST",
             "/v1/vendas?caixa=1&venda=1",
             Token::Nenhum,
             "application/xml",
             kVenda,
             401,
             {}},
        Caso{"UnknownToken",
             "POST",
             "/v1/vendas?caixa=1&venda=1",
             Token::Desconhecido,
             "application/xml",
             kVenda,
             401,
             {}},
        Caso{"ReadingTokenPostsASale",
             "POST",
             "/v1/vendas?caixa=1&venda=1",
             Token::Leitura,
             "application/xml",
             kVenda,
             403,
             {}},
        Caso{"ReadingTokenPostsACancellation",
             "POST",
             "/v1/cancelamentos?serie=900000001&caixa=1&venda=1",
             Token::Leitura,
             "application/xml",
             kVenda,
             403,
             {}},
        Caso{"ReadingTokenReadsACoupon", "GET", "/v1/cupons/1", Token::Leitura, {}, {}, 403, {}},
        Caso{"NoTokenReadsTheDevices", "GET", "/v1/aparelhos", Token::Nenhum, {}, {}, 401, {}},
        Caso{"UnknownTokenReadsTheQueue", "GET", "/v1/fila", Token::Desconhecido, {}, {}, 401, {}},
        Caso{"NoTokenReadsTheMetrics", "GET", "/metrics", Token::Nenhum, {}, {}, 401, {}},
        Caso{"TillTokenReadsTheDevices",
             "GET",
             "/v1/aparelhos",
             Token::Pdv,
             {},
             {},
             403,
             u"token de pdv"_s},
        Caso{"TillTokenReadsTheQueue", "GET", "/v1/fila", Token::Pdv, {}, {}, 403, {}},
        Caso{"TillTokenReadsTheMetrics", "GET", "/metrics", Token::Pdv, {}, {}, 403, {}},
        Caso{"DevicesPosted",
             "POST",
             "/v1/aparelhos",
             Token::Leitura,
             "application/xml",
             kVenda,
             405,
             {}},
        Caso{"PlainText",
             "POST",
             "/v1/vendas?caixa=1&venda=1",
             Token::Pdv,
             "text/plain",
             kVenda,
             415,
             {}},
        Caso{
            "NoContentType", "POST", "/v1/vendas?caixa=1&venda=1", Token::Pdv, {}, kVenda, 415, {}},
        Caso{"AnotherCharset",
             "POST",
             "/v1/vendas?caixa=1&venda=1",
             Token::Pdv,
             "application/xml; charset=iso-8859-1",
             kVenda,
             415,
             {}},
        Caso{"UnclosedElement", "POST", "/v1/vendas?caixa=1&venda=1", Token::Pdv, "application/xml",
             "<CFe><infCFe>", 400, u"Premature end of document"_s},
        Caso{"NotXmlAtAll", "POST", "/v1/vendas?caixa=1&venda=1", Token::Pdv, "application/xml",
             "{\"venda\": 1}", 400, u"linha 1, coluna"_s},
        Caso{"EmptyBody",
             "POST",
             "/v1/vendas?caixa=1&venda=1",
             Token::Pdv,
             "application/xml",
             {},
             400,
             u"não é um documento XML"_s},
        Caso{"InvalidUtf8", "POST", "/v1/vendas?caixa=1&venda=1", Token::Pdv, "application/xml",
             "<CFe>\xff</CFe>", 400, u"UTF-8"_s},
        Caso{"ChineseCharacter", "POST", "/v1/vendas?caixa=1&venda=1", Token::Pdv,
             "application/xml", "<CFe><xProd>\xe4\xb8\xad</xProd></CFe>", 422, u"U+4e2d"_s},
        Caso{"Emoji", "POST", "/v1/vendas?caixa=1&venda=1", Token::Pdv, "application/xml",
             "<CFe><xProd>\xf0\x9f\x8d\x95</xProd></CFe>", 422, u"U+1f355"_s},
        Caso{
            "NoTill", "POST", "/v1/vendas?venda=1", Token::Pdv, "application/xml", kVenda, 400, {}},
        Caso{"TillNotANumber",
             "POST",
             "/v1/vendas?caixa=um&venda=1",
             Token::Pdv,
             "application/xml",
             kVenda,
             400,
             {}},
        Caso{"SaleNumberTooLong",
             "POST",
             "/v1/vendas?caixa=1&venda=1234567890123456789012345678901",
             Token::Pdv,
             "application/xml",
             kVenda,
             400,
             {}},
        Caso{"WaitPastTheMaximum",
             "POST",
             "/v1/vendas?caixa=1&venda=1&esperar=61",
             Token::Pdv,
             "application/xml",
             kVenda,
             400,
             {}},
        Caso{"CancellationWithoutSerial",
             "POST",
             "/v1/cancelamentos?caixa=1&venda=1",
             Token::Pdv,
             "application/xml",
             kVenda,
             400,
             {}},
        Caso{"SaleRead", "GET", "/v1/vendas?caixa=1&venda=1", Token::Pdv, {}, {}, 405, {}},
        Caso{"UnknownCoupon", "GET", "/v1/cupons/424242", Token::Pdv, {}, {}, 404, {}},
        Caso{"CouponIdNotANumber", "GET", "/v1/cupons/abc", Token::Pdv, {}, {}, 404, {}},
        Caso{"UnknownPath", "GET", "/v1/outra", Token::Pdv, {}, {}, 404, {}}),
    [](const ::testing::TestParamInfo<Caso>& aInfo) { return std::string(aInfo.param.nome); });

// Starts the service for each test, without the parameter machinery.
class CorpoGrande : public ServicoHttp
{
protected:
    void SetUp() override
    {
        ServicoHttp::SetUp();
        inicia();
    }
};

// The answer comes while the client still holds back all but the first kilobyte: the front
// decided on the announced length and read nothing more.
TEST_F(CorpoGrande, ABodyAnnouncedOverTheLimitIsRefusedBeforeItIsSent)
{
    const QByteArray inicio = "<CFe>" + QByteArray(1024, 'x');
    // One byte over the 1500 KiB limit, and 2^40, far past it. Both must be refused after only
    // 1029 bytes of body have been sent.
    for (const qint64 anunciado : {qint64(1500 * 1024 + 1), qint64(1) << 40}) {
        SCOPED_TRACE(anunciado);
        const RespostaHttp resposta = cliente->pedeSemTodoOCorpo(
            "/v1/vendas?caixa=1&venda=1", comToken(kTokenPdv), anunciado, inicio);
        EXPECT_EQ(resposta.status, 413) << resposta.corpo.toStdString();
    }
    EXPECT_EQ(linhasDeCupom(), 0);
}

TEST_F(CorpoGrande, ABodyOfExactlyTheLimitIsQueued)
{
    QByteArray documento = "<CFe><infCFe>";
    const QByteArray fim = "</infCFe></CFe>";
    // Pads with 'x' to exactly 1500 × 1024 = 1,536,000 bytes: 13 for the opening tags, 15 for the
    // closing ones and 1,535,972 filler.
    documento += QByteArray(1500 * 1024 - documento.size() - fim.size(), 'x') + fim;
    ASSERT_EQ(documento.size(), 1500 * 1024);
    const RespostaHttp resposta =
        cliente->pede("POST", "/v1/vendas?caixa=1&venda=1", comToken(kTokenPdv), documento);
    EXPECT_EQ(resposta.status, 201) << resposta.corpo.toStdString();
    EXPECT_EQ(linhasDeCupom(), 1);
}

TEST_F(CorpoGrande, AChunkedBodyIsRefusedUnread)
{
    auto cabecalhos = comToken(kTokenPdv);
    cabecalhos.emplaceBack("Transfer-Encoding", "chunked");
    // A chunked body with no length is refused with 411, and no row is inserted.
    const RespostaHttp resposta =
        cliente->pedeSemTodoOCorpo("/v1/vendas?caixa=1&venda=1", cabecalhos, 0, "5\r\n<CFe>\r\n");
    EXPECT_EQ(resposta.status, 411) << resposta.corpo.toStdString();
    EXPECT_EQ(linhasDeCupom(), 0);
}

} // namespace
