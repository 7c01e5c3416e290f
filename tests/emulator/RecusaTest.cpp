#include "Apoio.h"

#include <functional>

namespace
{

class Recusa : public EmuladorTest
{
};

ItemVenda comOutro(const char* vOutro)
{
    ItemVenda item;
    item.vOutro = QString::fromLatin1(vOutro);
    return item;
}

QByteArray trocado(QByteArray documento, const char* de, const char* para)
{
    documento.replace(de, para);
    return documento;
}

TEST_F(Recusa, RefusesSalesWithTheStandardCodesAndKeepsTheNumbering)
{
    struct Caso {
        const char* nome;
        std::function<void(ConfiguracaoEmulador&)> configuracao;
        QByteArray documento;
        const char* codigoDeAtivacao;
        const char* codigo;
        int campos;
        const char* rejeicao; // field 3 when the answer has six fields
    };
    const QByteArray valido = documentoVenda();
    const auto nada = [](ConfiguracaoEmulador&) {
    };
    const Caso casos[] = {
        {"wrong activation code", nada, valido, "87654321", "06001", 5, nullptr},
        {"not activated", [](ConfiguracaoEmulador& c) { c.cnpjContribuinte.clear(); }, valido,
         codigoAtivacao, "06002", 5, nullptr},
        {"not associated", [](ConfiguracaoEmulador& c) { c.assinaturaAC.clear(); }, valido,
         codigoAtivacao, "06003", 5, nullptr},
        {"signature differs from the associated one", nada,
         trocado(valido, "<signAC>SGR-SAT", "<signAC>OUTRA"), codigoAtivacao, "06004", 5, nullptr},
        {"software house differs from the associated one", nada,
         trocado(valido, "<CNPJ>16716114000172</CNPJ>", "<CNPJ>05481336000137</CNPJ>"),
         codigoAtivacao, "06004", 5, nullptr},
        {"issuer is not the activated CNPJ", nada,
         trocado(valido, "<CNPJ>08723218000186</CNPJ>", "<CNPJ>05481336000137</CNPJ>"),
         codigoAtivacao, "06010", 6, "1999"},
        {"payment below the total", nada, trocado(valido, "<vMP>1000.00</vMP>", "<vMP>1.99</vMP>"),
         codigoAtivacao, "06010", 6, "1999"},
        {"discount above the item value", nada,
         trocado(valido, "<indRegra>A</indRegra>", "<indRegra>A</indRegra><vDesc>2.01</vDesc>"),
         codigoAtivacao, "06010", 6, "1999"},
        {"field the device fills in", nada,
         trocado(valido, "<indRegra>A</indRegra>", "<vProd>2.00</vProd><indRegra>A</indRegra>"),
         codigoAtivacao, "06010", 6, "1999"},
        {"layout newer than the device", nada,
         trocado(valido, "versaoDadosEnt=\"0.07\"", "versaoDadosEnt=\"0.08\""), codigoAtivacao,
         "06010", 6, "1999"},
        {"quantity with five decimals", nada,
         trocado(valido, "<qCom>1.0000</qCom>", "<qCom>1.00000</qCom>"), codigoAtivacao, "06010", 6,
         "1999"},
        {"item numbers out of order", nada, trocado(valido, "nItem=\"1\"", "nItem=\"2\""),
         codigoAtivacao, "06010", 6, "1999"},
        {"two ICMS groups", nada,
         trocado(valido, "</ICMSSN102>",
                 "</ICMSSN102><ICMS40><Orig>0</Orig><CST>40</CST></ICMS40>"),
         codigoAtivacao, "06010", 6, "1999"},
        {"buyer CPF with a wrong check digit", nada,
         trocado(valido, "<dest></dest>", "<dest><CPF>11144477736</CPF></dest>"), codigoAtivacao,
         "06010", 6, "1999"},
        {"no items", nada,
         valido.left(valido.indexOf("<det ")) + valido.mid(valido.indexOf("<total>")),
         codigoAtivacao, "06010", 6, "1999"},
        {"no payment group", nada,
         trocado(valido, "<pgto><MP><cMP>01</cMP><vMP>1000.00</vMP></MP></pgto>", ""),
         codigoAtivacao, "06010", 6, "1999"},
        {"no ide group", nada,
         valido.left(valido.indexOf("<ide>")) + valido.mid(valido.indexOf("<emit>")),
         codigoAtivacao, "06010", 6, "1999"},
        {"wrong root", nada, trocado(trocado(valido, "<CFe>", "<NFe>"), "</CFe>", "</NFe>"),
         codigoAtivacao, "06010", 6, "1999"},
        {"not XML", nada, QByteArray("isto nao e um documento"), codigoAtivacao, "06010", 6,
         "1999"},
        {"empty", nada, QByteArray(), codigoAtivacao, "06010", 6, "1999"},
        {"item values whose sum overflows", nada,
         documentoVenda({comOutro("61489146912365172.00"), comOutro("61489146912365172.00"),
                         comOutro("61489146912365172.00")},
                        QStringLiteral("<MP><cMP>01</cMP><vMP>5.84</vMP></MP>")),
         codigoAtivacao, "06010", 6, "1999"},
        {"item value plus surcharge overflows", nada,
         documentoVenda({comOutro("92233720368547758.00")},
                        QStringLiteral("<MP><cMP>01</cMP><vMP>5.84</vMP></MP>"),
                        QStringLiteral("<DescAcrEntr><vAcresSubtot>92233720368547758.00"
                                       "</vAcresSubtot></DescAcrEntr>")),
         codigoAtivacao, "06010", 6, "1999"},
        {"payments whose sum overflows", nada,
         documentoVenda({ItemVenda()},
                        QStringLiteral("<MP><cMP>01</cMP><vMP>92233720368547758.00</vMP></MP>"
                                       "<MP><cMP>01</cMP><vMP>92233720368547758.00</vMP></MP>")),
         codigoAtivacao, "06010", 6, "1999"},
        {"over 1500 KB", nada,
         trocado(valido, "</infCFe>",
                 "<infAdic><infCpl>" + QByteArray(2 * 1024 * 1024, 'x') +
                     "</infCpl></infAdic></infCFe>"),
         codigoAtivacao, "06005", 5, nullptr},
    };
    int sessao = 300;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        aparelho.altera(ConfiguracaoEmulador::pronta());
        altera(c.configuracao);
        const RespostaSat r = RespostaSat(
            sat().EnviarDadosVenda(++sessao, c.codigoDeAtivacao, c.documento.constData()));
        EXPECT_EQ(r.sessao(), sessao);
        EXPECT_EQ(r.codigo(), QString::fromLatin1(c.codigo)) << r.texto.left(300);
        EXPECT_EQ(r.campos.size(), c.campos) << r.texto.left(300);
        if (c.rejeicao) {
            EXPECT_EQ(r.campo(3), QString::fromLatin1(c.rejeicao));
            EXPECT_TRUE(r.campo(4).startsWith(QStringLiteral("Rejeição: "))) << r.campo(4);
        } else {
            EXPECT_FALSE(r.campo(3).isEmpty());
        }
    }
    aparelho.altera(ConfiguracaoEmulador::pronta());
    const RespostaSat aceita = vende(valido);
    ASSERT_EQ(aceita.codigo(), QStringLiteral("06000")) << aceita.texto;
    EXPECT_EQ(valoresDe(aceita.documento(), QStringLiteral("nCFe")),
              QStringList{QStringLiteral("000001")});
}

TEST_F(Recusa, BlockedDeviceRefusesSalesUntilUnblocked)
{
    EXPECT_EQ(RespostaSat(sat().BloquearSAT(1, codigoAtivacao)).codigo(), QStringLiteral("16000"));
    EXPECT_EQ(vende(documentoVenda()).codigo(), QStringLiteral("06006"));
    EXPECT_EQ(RespostaSat(sat().DesbloquearSAT(2, codigoAtivacao)).codigo(),
              QStringLiteral("17000"));
    EXPECT_EQ(vende(documentoVenda()).codigo(), QStringLiteral("06000"));
}

// A refusal that quotes the input keeps the answer's separator out of its message, so the
// answer still splits into its six fields and the message arrives whole.
TEST_F(Recusa, QuotedInputNeverSplitsTheAnswer)
{
    const QByteArray valido = documentoVenda();
    struct Caso {
        const char* nome;
        QByteArray documento;
    };
    const Caso casos[] = {
        {"XML error at a bar", trocado(valido, "<ide>", "<ide><|o>")},
        {"quoted field value", trocado(valido, "<qCom>1.0000</qCom>", "<qCom>1|0000</qCom>")},
        {"quoted root name", QByteArray("<CF|e/>")},
    };
    int sessao = 700;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const RespostaSat r =
            RespostaSat(sat().EnviarDadosVenda(++sessao, codigoAtivacao, c.documento.constData()));
        EXPECT_EQ(r.codigo(), QStringLiteral("06010")) << r.texto;
        ASSERT_EQ(r.campos.size(), 6) << r.texto;
        EXPECT_TRUE(r.campo(4).startsWith(QStringLiteral("Rejeição: "))) << r.campo(4);
        EXPECT_TRUE(r.campo(4).contains(QChar(0x00A6))) << r.campo(4);
    }
    const RespostaSat r = RespostaSat(
        sat().CancelarUltimaVenda(++sessao, codigoAtivacao, "CFe1|2",
                                  documentoCancelamento(QStringLiteral("CFe1|2")).constData()));
    ASSERT_EQ(r.campos.size(), 6) << r.texto;
    EXPECT_TRUE(r.campo(4).contains(QStringLiteral("CFe1\u00A62"))) << r.campo(4);
}

TEST_F(Recusa, HostileDocumentsAreRefusedWithoutHarm)
{
    QByteArray aninhado = "<?xml version=\"1.0\"?><CFe>";
    for (int i = 0; i < 100000; ++i)
        aninhado += "<a>";
    const QByteArray entidades =
        "<?xml version=\"1.0\"?><!DOCTYPE CFe [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
        "<CFe><infCFe versaoDadosEnt=\"0.07\">&c;</infCFe></CFe>";
    QByteArray utf8Invalido = documentoVenda();
    utf8Invalido.replace("PRODUTO 1", "PRODUTO \xff\xfe");
    for (const QByteArray& documento : {aninhado, entidades, utf8Invalido}) {
        const RespostaSat r = vende(documento);
        EXPECT_EQ(r.codigo(), QStringLiteral("06010")) << documento.left(60);
        EXPECT_EQ(r.campo(3), QStringLiteral("1999"));
    }
}

} // namespace
