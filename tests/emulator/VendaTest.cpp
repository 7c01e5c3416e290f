#include "Apoio.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace
{

class Venda : public EmuladorTest
{
};

TEST_F(Venda, AuthorisesTheSampleSaleWithTheTwelveFieldAnswer)
{
    const RespostaSat r = vende(amostra("cfe.xml"), 123456);

    ASSERT_EQ(r.campos.size(), 12) << r.texto;
    EXPECT_EQ(r.campo(1), QStringLiteral("123456"));
    EXPECT_EQ(r.codigo(), QStringLiteral("06000"));
    EXPECT_EQ(r.campo(3), QStringLiteral("0000"));
    EXPECT_EQ(r.campo(4), QStringLiteral("Emitido com sucesso + conteúdo notas"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{14}$")).match(r.campo(8)).hasMatch());
    EXPECT_EQ(r.campo(10), QStringLiteral("2.00"));
    EXPECT_EQ(r.campo(11), QString());
    EXPECT_EQ(r.campo(12).size(), 344);

    const QByteArray xml = r.documento();
    ASSERT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe>")) << xml.left(80);
    const QString chave = r.campo(9);
    EXPECT_EQ(atributoDe(xml, QStringLiteral("infCFe"), QStringLiteral("Id")), chave);
    EXPECT_EQ(valoresDe(xml, QStringLiteral("assinaturaQRCODE")), QStringList{r.campo(12)});
    EXPECT_EQ(valoresDe(xml, QStringLiteral("dEmi")).value(0) +
                  valoresDe(xml, QStringLiteral("hEmi")).value(0),
              r.campo(8));
    EXPECT_EQ(valoresDe(xml, QStringLiteral("nserieSAT")),
              QStringList{QStringLiteral("900004019")});
    EXPECT_EQ(valoresDe(xml, QStringLiteral("nCFe")), QStringList{QStringLiteral("000001")});
    EXPECT_EQ(valoresDe(xml, QStringLiteral("tpAmb")), QStringList{QStringLiteral("2")});
    EXPECT_EQ(valoresDe(xml, QStringLiteral("cRegTrib")), QStringList{QStringLiteral("1")});
    EXPECT_FALSE(valoresDe(xml, QStringLiteral("xNome")).value(0).isEmpty());
    EXPECT_EQ(valoresDe(xml, QStringLiteral("CEP")).value(0).size(), 8);
    // The multi-line complementary text survives as it was sent.
    EXPECT_TRUE(
        valoresDe(xml, QStringLiteral("infCpl"))
            .value(0)
            .contains(QStringLiteral("Fed R$   0,23 / Est R$   0,36\nFonte: IBPT (9oi3aC)")));
}

TEST_F(Venda, KeyCarriesTheDeviceDataAndAValidCheckDigit)
{
    altera([](ConfiguracaoEmulador& c) {
        c.uf = 33;
        c.numeroSerie = QStringLiteral("123456789");
    });
    for (int i = 1; i <= 3; ++i) {
        const RespostaSat r = vende(documentoVenda());
        ASSERT_EQ(r.codigo(), QStringLiteral("06000")) << r.texto;
        const QString chave = r.campo(9);
        ASSERT_TRUE(QRegularExpression(QStringLiteral("^CFe\\d{44}$")).match(chave).hasMatch())
            << chave;
        const QString digitos = chave.mid(3);
        const QByteArray xml = r.documento();
        EXPECT_EQ(digitos.left(2), QStringLiteral("33"));
        EXPECT_EQ(digitos.mid(2, 4), valoresDe(xml, QStringLiteral("dEmi")).value(0).mid(2, 4));
        EXPECT_EQ(digitos.mid(6, 14), QStringLiteral("08723218000186"));
        EXPECT_EQ(digitos.mid(20, 2), QStringLiteral("59"));
        EXPECT_EQ(digitos.mid(22, 9), QStringLiteral("123456789"));
        EXPECT_EQ(digitos.mid(31, 6), QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
        EXPECT_EQ(digitos.mid(37, 6), valoresDe(xml, QStringLiteral("cNF")).value(0));
        EXPECT_EQ(digitos.right(1), valoresDe(xml, QStringLiteral("cDV")).value(0));
        EXPECT_EQ(digitos.right(1).toInt(), digitoDaChave(digitos.left(43))) << chave;
    }
}

TEST(ChaveDeAcesso, TheCheckerAgreesWithTheKeysOfRealDevices)
{
    // The rule the emulator's keys are judged by, against keys that real devices issued.
    struct Caso {
        const char* corpo;
        int digito;
    };
    const Caso casos[] = {{"3515070872321800018659900004019000021513340", 8},
                          {"3515090872321800018659900004019000037858547", 0},
                          {"3515090872321800018659900004019000036053994", 8},
                          {"3515090872321800018659900004019000000797206", 8}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.corpo);
        EXPECT_EQ(digitoDaChave(QString::fromLatin1(c.corpo)), c.digito) << c.corpo;
    }
}

TEST_F(Venda, SignatureDigestIsTheSha256OfTheSignedElement)
{
    const QByteArray xml = vende(documentoVenda()).documento();
    const qsizetype inicio = xml.indexOf("<infCFe ");
    const qsizetype fim = xml.indexOf("</infCFe>") + qsizetype(sizeof("</infCFe>") - 1);
    ASSERT_GT(inicio, 0);
    const QByteArray digest =
        QCryptographicHash::hash(xml.mid(inicio, fim - inicio), QCryptographicHash::Sha256)
            .toBase64();
    EXPECT_EQ(valoresDe(xml, QStringLiteral("DigestValue")),
              QStringList{QString::fromLatin1(digest)});
    EXPECT_EQ(atributoDe(xml, QStringLiteral("Reference"), QStringLiteral("URI")),
              QLatin1Char('#') + atributoDe(xml, QStringLiteral("infCFe"), QStringLiteral("Id")));
    EXPECT_EQ(
        QByteArray::fromBase64(valoresDe(xml, QStringLiteral("SignatureValue")).value(0).toLatin1())
            .size(),
        256);
    EXPECT_FALSE(valoresDe(xml, QStringLiteral("X509Certificate")).value(0).isEmpty());
}

TEST_F(Venda, ValuesOfTheRealDevicesTestSale)
{
    // cfe-teste.xml is the input whose authorised answer a real device gave (respostas/
    // testefimafim): 654.320 at 12 % ICMS, 6 % PIS and 4 % COFINS, paid with 2000.00.
    const RespostaSat r = vende(amostra("cfe-teste.xml"));
    ASSERT_EQ(r.codigo(), QStringLiteral("06000")) << r.texto;
    const QByteArray xml = r.documento();
    EXPECT_EQ(valoresDe(xml, QStringLiteral("vProd")),
              (QStringList{QStringLiteral("654.32"), QStringLiteral("654.32")}));
    EXPECT_EQ(valoresDe(xml, QStringLiteral("vICMS")),
              (QStringList{QStringLiteral("78.52"), QStringLiteral("78.52")}));
    EXPECT_EQ(valoresDe(xml, QStringLiteral("vPIS")),
              (QStringList{QStringLiteral("39.26"), QStringLiteral("39.26")}));
    EXPECT_EQ(valoresDe(xml, QStringLiteral("vCOFINS")),
              (QStringList{QStringLiteral("26.17"), QStringLiteral("26.17")}));
    EXPECT_EQ(valoresDe(xml, QStringLiteral("vCFe")), QStringList{QStringLiteral("654.32")});
    EXPECT_EQ(valoresDe(xml, QStringLiteral("vTroco")), QStringList{QStringLiteral("1345.68")});
    EXPECT_EQ(valoresDe(xml, QStringLiteral("vCFeLei12741")), QStringList{QStringLiteral("1.00")});
    EXPECT_EQ(valoresDe(xml, QStringLiteral("cRegTrib")), QStringList{QStringLiteral("3")});
    EXPECT_EQ(r.campo(10), QStringLiteral("654.32"));
    EXPECT_EQ(r.campo(11), QStringLiteral("16716114000172"));
}

struct CasoDeValores {
    const char* nome;
    QList<ItemVenda> itens;
    QString total;
    QString pagamentos;
    QStringList vProd;    // per item
    QStringList vItem;    // per item
    QStringList vRatDesc; // per item
    QStringList vRatAcr;  // per item
    QString vCFe;
    QString vTroco;
};

ItemVenda item(const char* qCom, const char* vUnCom, const char* regra = "A")
{
    ItemVenda i;
    i.qCom = QString::fromLatin1(qCom);
    i.vUnCom = QString::fromLatin1(vUnCom);
    i.indRegra = QString::fromLatin1(regra);
    return i;
}

ItemVenda comDesconto(ItemVenda i, const char* vDesc, const char* vOutro)
{
    i.vDesc = QString::fromLatin1(vDesc);
    i.vOutro = QString::fromLatin1(vOutro);
    return i;
}

QStringList lista(std::initializer_list<const char*> valores)
{
    QStringList l;
    for (const char* v : valores)
        l << QString::fromLatin1(v);
    return l;
}

QString pagamento(const char* valor)
{
    return QStringLiteral("<MP><cMP>01</cMP><vMP>%1</vMP></MP>").arg(QString::fromLatin1(valor));
}

TEST_F(Venda, ComputesItemValuesApportionmentTotalsAndChange)
{
    const CasoDeValores casos[] = {
        {"rounds half up",
         {item("3.0000", "0.335")},
         {},
         pagamento("5.00"),
         lista({"1.01"}),
         lista({"1.01"}),
         lista({"0.00"}),
         lista({"0.00"}),
         QStringLiteral("1.01"),
         QStringLiteral("3.99")},
        {"truncates",
         {item("3.0000", "0.335", "T")},
         {},
         pagamento("5.00"),
         lista({"1.00"}),
         lista({"1.00"}),
         lista({"0.00"}),
         lista({"0.00"}),
         QStringLiteral("1.00"),
         QStringLiteral("4.00")},
        {"fractional quantity",
         {item("2.5000", "0.999"), item("2.5000", "0.999", "T")},
         {},
         pagamento("5.00"),
         lista({"2.50", "2.49"}),
         lista({"2.50", "2.49"}),
         lista({"0.00", "0.00"}),
         lista({"0.00", "0.00"}),
         QStringLiteral("4.99"),
         QStringLiteral("0.01")},
        {"item discount and other charges",
         {comDesconto(item("2.0000", "10.00"), "1.50", "0.25")},
         {},
         pagamento("18.75"),
         lista({"20.00"}),
         lista({"18.75"}),
         lista({"0.00"}),
         lista({"0.00"}),
         QStringLiteral("18.75"),
         QStringLiteral("0.00")},
        {"subtotal discount apportioned, the last item takes the rest",
         {item("1.0000", "10.00"), item("1.0000", "20.00")},
         QStringLiteral("<DescAcrEntr><vDescSubtot>1.00</vDescSubtot></DescAcrEntr>"),
         pagamento("30.00"),
         lista({"10.00", "20.00"}),
         lista({"9.67", "19.33"}),
         lista({"0.33", "0.67"}),
         lista({"0.00", "0.00"}),
         QStringLiteral("29.00"),
         QStringLiteral("1.00")},
        {"subtotal surcharge apportioned",
         {item("1.0000", "10.00"), item("1.0000", "10.00"), item("1.0000", "10.00")},
         QStringLiteral("<DescAcrEntr><vAcresSubtot>1.00</vAcresSubtot></DescAcrEntr>"),
         pagamento("31.00"),
         lista({"10.00", "10.00", "10.00"}),
         lista({"10.33", "10.33", "10.34"}),
         lista({"0.00", "0.00", "0.00"}),
         lista({"0.33", "0.33", "0.34"}),
         QStringLiteral("31.00"),
         QStringLiteral("0.00")},
        {"several payments give change",
         {item("1.0000", "12.34")},
         {},
         pagamento("5.00") + pagamento("10.00"),
         lista({"12.34"}),
         lista({"12.34"}),
         lista({"0.00"}),
         lista({"0.00"}),
         QStringLiteral("12.34"),
         QStringLiteral("2.66")},
    };
    int sessao = 100;
    for (const CasoDeValores& c : casos) {
        SCOPED_TRACE(c.nome);
        const RespostaSat r = vende(documentoVenda(c.itens, c.pagamentos, c.total), ++sessao);
        ASSERT_EQ(r.codigo(), QStringLiteral("06000")) << r.texto;
        const QByteArray xml = r.documento();
        QStringList vProd = valoresDe(xml, QStringLiteral("vProd"));
        vProd.removeLast(); // the total's
        EXPECT_EQ(vProd, c.vProd);
        EXPECT_EQ(valoresDe(xml, QStringLiteral("vItem")), c.vItem);
        EXPECT_EQ(valoresDe(xml, QStringLiteral("vRatDesc")), c.vRatDesc);
        EXPECT_EQ(valoresDe(xml, QStringLiteral("vRatAcr")), c.vRatAcr);
        EXPECT_EQ(valoresDe(xml, QStringLiteral("vCFe")), QStringList{c.vCFe});
        EXPECT_EQ(valoresDe(xml, QStringLiteral("vTroco")), QStringList{c.vTroco});
        EXPECT_EQ(r.campo(10), c.vCFe);
    }
}

TEST_F(Venda, ComputesTheTaxOfEachTaxGroup)
{
    struct Caso {
        const char* nome;
        const char* imposto;
        const char* campo;
        QStringList valores;
    };
    const QString pisCofinsSN =
        QStringLiteral("<PIS><PISSN><CST>49</CST></PISSN></PIS><COFINS><COFINSSN><CST>49</CST></"
                       "COFINSSN></COFINS>");
    const Caso casos[] = {
        {"ICMS on the item value",
         "<ICMS><ICMS00><Orig>0</Orig><CST>00</CST><pICMS>18.00</pICMS></ICMS00></ICMS>", "vICMS",
         lista({"18.00", "18.00"})},
        {"ICMS of Simples Nacional 900",
         "<ICMS><ICMSSN900><Orig>0</Orig><CSOSN>900</CSOSN><pICMS>2.50</pICMS></ICMSSN900></ICMS>",
         "vICMS", lista({"2.50", "2.50"})},
        {"ISSQN on the value less the deduction",
         "<ISSQN><vDeducISSQN>10.00</vDeducISSQN><vAliq>5.00</vAliq><cNatOp>01</cNatOp>"
         "<indIncFisc>1</indIncFisc></ISSQN>",
         "vISSQN", lista({"4.50"})},
        {"ISSQN total",
         "<ISSQN><vDeducISSQN>10.00</vDeducISSQN><vAliq>5.00</vAliq><cNatOp>01</cNatOp>"
         "<indIncFisc>1</indIncFisc></ISSQN>",
         "vISS", lista({"4.50"})},
    };
    int sessao = 200;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ItemVenda i = item("1.0000", "100.00");
        i.imposto = QString::fromLatin1(c.imposto) + pisCofinsSN;
        const RespostaSat r = vende(documentoVenda({i}, pagamento("100.00")), ++sessao);
        ASSERT_EQ(r.codigo(), QStringLiteral("06000")) << r.texto;
        EXPECT_EQ(valoresDe(r.documento(), QString::fromLatin1(c.campo)), c.valores);
    }

    struct CasoContribuicao {
        const char* nome;
        const char* pis;
        QStringList vPIS; // item, then total
    };
    const CasoContribuicao contribuicoes[] = {
        {"rate on a base", "<PISAliq><CST>01</CST><vBC>100.00</vBC><pPIS>0.0165</pPIS></PISAliq>",
         lista({"1.65", "1.65"})},
        {"amount per unit",
         "<PISQtde><CST>03</CST><qBCProd>2.0000</qBCProd>"
         "<vAliqProd>0.1234</vAliqProd></PISQtde>",
         lista({"0.25", "0.25"})},
        {"other, by quantity",
         "<PISOutr><CST>99</CST><qBCProd>3.0000</qBCProd>"
         "<vAliqProd>0.5000</vAliqProd></PISOutr>",
         lista({"1.50", "1.50"})},
        {"not taxed", "<PISNT><CST>04</CST></PISNT>", lista({"0.00"})},
    };
    for (const CasoContribuicao& c : contribuicoes) {
        SCOPED_TRACE(c.nome);
        ItemVenda i = item("1.0000", "100.00");
        i.imposto =
            QStringLiteral("<ICMS><ICMS40><Orig>0</Orig><CST>40</CST></ICMS40></ICMS><PIS>") +
            QString::fromLatin1(c.pis) +
            QStringLiteral("</PIS><COFINS><COFINSNT><CST>04</CST></COFINSNT></COFINS>");
        const RespostaSat r = vende(documentoVenda({i}, pagamento("100.00")), ++sessao);
        ASSERT_EQ(r.codigo(), QStringLiteral("06000")) << r.texto;
        EXPECT_EQ(valoresDe(r.documento(), QStringLiteral("vPIS")), c.vPIS);
    }
}

TEST_F(Venda, NumbersSalesInOrderAndKeepsTheDestinationInTheAnswer)
{
    const QString cpf = QStringLiteral("<CPF>11144477735</CPF>");
    const RespostaSat primeira = vende(documentoVenda({ItemVenda()}, pagamento("2.00"), {}, cpf));
    const RespostaSat segunda = vende(documentoVenda());
    ASSERT_EQ(primeira.codigo(), QStringLiteral("06000")) << primeira.texto;
    ASSERT_EQ(segunda.codigo(), QStringLiteral("06000")) << segunda.texto;
    EXPECT_EQ(valoresDe(primeira.documento(), QStringLiteral("nCFe")), lista({"000001"}));
    EXPECT_EQ(valoresDe(segunda.documento(), QStringLiteral("nCFe")), lista({"000002"}));
    EXPECT_EQ(primeira.campo(11), QStringLiteral("11144477735"));
    EXPECT_EQ(valoresDe(primeira.documento(), QStringLiteral("CPF")), lista({"11144477735"}));
}

} // namespace
