/*
 * Tests doAutorizaCupom, which reads a sale document, regenerates it in the application layout,
 * sends it to the emulated device and exposes the authorised answer through the module's
 * properties. The AutorizaCupom fixture prepares the driver for each test. It reads back what was
 * sent from the single -env.xml file under ENVIADO, so the checks look at the bytes the device
 * received. Parameterised suites cover the reading rules for missing or malformed fields, refusals
 * by the device with their codes, and inputs rejected before anything is sent. Other tests cover
 * the 500-item limit, the properties after authorisation, session recovery and the truncation of
 * long log lines.
 */
#include "AmbienteModulo.h"
#include "EstruturaCFe.h"
#include "common/CodePage.h"
#include "config/HelperIni.h"
#include "sat/cfe/CFe.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace
{

const QString kPrefixo = u"[ENVIO DA AUTORIZAÇÃO DO CUPOM SAT]: \r\n"_s;

QString cfeXml()
{
    return QString::fromUtf8(amostra(u"cfe.xml"_s));
}

} // namespace

class AutorizaCupom : public ModuloComAparelho
{
protected:
    void SetUp() override { modSat->doConfiguraSAT(kSerie); }

    // The sale as the device received it: the file the driver kept under ENVIADO.
    QByteArray enviado() const
    {
        return conteudoDoArquivo(arquivoUnico(u"ENVIADO"_s, u"-env.xml"_s));
    }

    // A document that does not parse flags the test but yields an empty node, so the caller's
    // check on infCFe is what stops it.
    NoCFe documentoEnviado() const
    {
        QString erro;
        const std::optional<NoCFe> raiz = leDocumento(enviado(), &erro);
        EXPECT_TRUE(raiz.has_value()) << erro.toStdString();
        return raiz.value_or(NoCFe());
    }

    // The session number the driver drew for the first EnviarDadosVenda of its log.
    int sessaoDoEnvio() const
    {
        // Static, so the pattern is built once; the first matching entry wins, and -1 means no
        // EnviarDadosVenda was logged.
        static const QRegularExpression linha(
            u"^NumeroSessao: (\\d+) - Comando: EnviarDadosVenda"_s);
        for (const QString& entrada : logDoDriver()) {
            const QRegularExpressionMatch m = linha.match(entrada);
            if (m.hasMatch())
                return m.captured(1).toInt();
        }
        return -1;
    }
};

TEST_F(AutorizaCupom, RegeneratesTheSampleSaleInTheApplicationLayout)
{
    modSat->doAutorizaCupom(cfeXml());
    const QByteArray documento = enviado();

    // The text layout is checked on the raw bytes, and the structure on the parsed elements.
    EXPECT_EQ(problemasDeTexto(documento), QStringList());
    const NoCFe raiz = documentoEnviado();
    EXPECT_EQ(EstruturaCFe::confereVenda(raiz), QStringList());

    const NoCFe* infCFe = raiz.filho(u"infCFe"_s);
    ASSERT_NE(infCFe, nullptr);
    // versaoDadosEnt is the only attribute infCFe keeps.
    EXPECT_EQ(infCFe->atributos, (QMap<QString, QString>{{u"versaoDadosEnt"_s, u"0.06"_s}}));

    const QList<std::pair<QString, QString>> esperados = {
        {u"ide/CNPJ"_s, u"16716114000172"_s},
        {u"ide/signAC"_s, u"SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT"_s},
        {u"ide/numeroCaixa"_s, u"002"_s},
        {u"emit/CNPJ"_s, u"08723218000186"_s},
        {u"emit/IE"_s, u"149626224113"_s},
        {u"emit/IM"_s, u"123123"_s},
        {u"emit/cRegTribISSQN"_s, u"3"_s},
        {u"emit/indRatISSQN"_s, u"N"_s},
        {u"det/prod/cProd"_s, u"7894321722016"_s},
        {u"det/prod/xProd"_s, u"TODDYNHO 200 ML"_s},
        {u"det/prod/CFOP"_s, u"5102"_s},
        {u"det/prod/uCom"_s, u"UN"_s},
        {u"det/prod/qCom"_s, u"1.0000"_s},
        {u"det/prod/vUnCom"_s, u"2.00"_s},
        {u"det/prod/indRegra"_s, u"A"_s},
        {u"det/imposto/ICMS/ICMSSN102/Orig"_s, u"0"_s},
        {u"det/imposto/ICMS/ICMSSN102/CSOSN"_s, u"500"_s},
        {u"det/imposto/PIS/PISSN/CST"_s, u"49"_s},
        {u"det/imposto/COFINS/COFINSSN/CST"_s, u"49"_s},
        {u"pgto/MP/cMP"_s, u"01"_s},
        {u"pgto/MP/vMP"_s, u"2.00"_s},
        // Blanks collapsed, line breaks removed with nothing in their place, ends trimmed.
        {u"infAdic/infCpl"_s, u"Valores aproximados dos tributos:Fed R$ 0,23 / Est R$ 0,36Fonte: "
                              u"IBPT (9oi3aC) Balcao: Venda Balcao TK: 100296906 SS: 100001680 "
                              u"VND: PATRI OP"_s},
    };
    for (const auto& [caminho, valor] : esperados)
        EXPECT_EQ(infCFe->valor(caminho), valor) << caminho.toStdString();
    // dest and total are sent without children.
    EXPECT_TRUE(infCFe->em(u"dest"_s)->filhos.empty());
    EXPECT_TRUE(infCFe->em(u"total"_s)->filhos.empty());
    EXPECT_EQ(modSat->Retorno(), 6000);
}

struct CasoDeLeitura {
    const char* nome;
    // Replacements made in cfe.xml, in pairs: what, by what.
    std::vector<std::pair<const char*, const char*>> troca;
    // Paths under infCFe (an "@" names an attribute of infCFe) and the value sent.
    std::vector<std::pair<const char*, const char*>> esperado;
    // IE written to the configuration before the driver is prepared; a case can set another to see
    // it used when the sale's IE is blank.
    const char* ieDaConfiguracao = "149626224113";
};

class LeituraDaVenda : public AutorizaCupom, public ::testing::WithParamInterface<CasoDeLeitura>
{
};

TEST_P(LeituraDaVenda, SendsWhatTheReadingRulesGive)
{
    // Written before doConfiguraSAT, so the prepared driver reads this value.
    THelperIni::doGravaString(ChavesIni::kSecaoConfiguracao, ChavesIni::kIeEstabelecimento,
                              QString::fromUtf8(GetParam().ieDaConfiguracao));
    modSat->doConfiguraSAT(kSerie);
    QString venda = cfeXml();
    for (const auto& [de, para] : GetParam().troca) {
        // Each replaced text must exist, so a changed sample fails here instead of silently
        // testing nothing.
        ASSERT_TRUE(venda.contains(QString::fromUtf8(de))) << de;
        venda.replace(QString::fromUtf8(de), QString::fromUtf8(para));
    }

    // The failure is captured rather than thrown because the checks still read what was sent; its
    // message is attached to each check.
    const QString falha = falhaDe([&] { modSat->doAutorizaCupom(venda); });

    const NoCFe raiz = documentoEnviado();
    const NoCFe* infCFe = raiz.filho(u"infCFe"_s);
    ASSERT_NE(infCFe, nullptr) << falha.toStdString();
    for (const auto& [caminho, valor] : GetParam().esperado) {
        const QString c = QString::fromUtf8(caminho);
        // A path starting with "@" reads an infCFe attribute, giving "<ausente>" when it is
        // missing.
        const QString lido = c.startsWith(u'@') ? infCFe->atributos.value(c.mid(1), u"<ausente>"_s)
                                                : infCFe->valor(c);
        EXPECT_EQ(lido, QString::fromUtf8(valor)) << caminho << "; " << falha.toStdString();
    }
}

// With no <ide> the configured values fill it and numeroCaixa becomes 001, while a missing
// numeroCaixa alone gives 000. A blank IE falls back to the configured 111222333444.
// versaoDadosEnt becomes 0.07 when missing or not a number, and "0,08" becomes 0.08. Accented
// letters are reduced to base letters. nro 7 becomes 007 while S/N stays, and qCom 2 becomes
// 2.0000 and vUnCom 1.5 becomes 1.50.
INSTANTIATE_TEST_SUITE_P(
    Regras, LeituraDaVenda,
    ::testing::Values(
        CasoDeLeitura{
            "SemIde",
            {{"<ide>\n      <CNPJ>16716114000172</CNPJ>\n      <signAC>SGR-SAT SISTEMA DE "
              "GESTAO E RETAGUARDA DO SAT</signAC>\n      <numeroCaixa>002</numeroCaixa>\n "
              "   </ide>",
              ""}},
            {{"ide/CNPJ", "16716114000172"},
             {"ide/signAC", "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT"},
             {"ide/numeroCaixa", "001"}}},
        CasoDeLeitura{
            "IdeSemSignAC",
            {{"<signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT</signAC>", ""}},
            {{"ide/CNPJ", "16716114000172"}, {"ide/signAC", ""}, {"ide/numeroCaixa", "002"}}},
        CasoDeLeitura{"IdeSemNumeroCaixa",
                      {{"<numeroCaixa>002</numeroCaixa>", ""}},
                      {{"ide/numeroCaixa", "000"}}},
        CasoDeLeitura{"EmitComIEEmBranco",
                      {{"<IE>149626224113</IE>", "<IE>   </IE>"}},
                      {{"emit/IE", "111222333444"}, {"emit/CNPJ", "08723218000186"}},
                      "111222333444"},
        CasoDeLeitura{"EmitComCNPJEmBranco",
                      {{"<CNPJ>08723218000186</CNPJ>", "<CNPJ/>"}},
                      {{"emit/CNPJ", "08723218000186"}, {"emit/IE", "149626224113"}}},
        CasoDeLeitura{
            "SemVersaoDadosEnt", {{" versaoDadosEnt=\"0.06\"", ""}}, {{"@versaoDadosEnt", "0.07"}}},
        CasoDeLeitura{"VersaoDadosEntComVirgula",
                      {{"versaoDadosEnt=\"0.06\"", "versaoDadosEnt=\"0,08\""}},
                      {{"@versaoDadosEnt", "0.08"}}},
        CasoDeLeitura{"VersaoDadosEntQueNaoENumero",
                      {{"versaoDadosEnt=\"0.06\"", "versaoDadosEnt=\"seis\""}},
                      {{"@versaoDadosEnt", "0.07"}}},
        CasoDeLeitura{
            "AcentosSemDeclaracao",
            {{"<?xml version=\"1.0\"?>", ""},
             {"TODDYNHO 200 ML", "AÇÚCAR ÇÃO Ñ ÿ ×÷ ß Ø"},
             {"Balcao: Venda", "Balcão:\tVenda"}},
            {{"det/prod/xProd", "ACUCAR CAO N y x/ B 0"},
             {"infAdic/infCpl",
              "Valores aproximados dos tributos:Fed R$ 0,23 / Est R$ 0,36Fonte: IBPT "
              "(9oi3aC) Balcao: Venda Balcao TK: 100296906 SS: 100001680 VND: PATRI OP"}}},
        // The letters of a document declared UTF-8 reach the device as base letters too.
        CasoDeLeitura{"AcentosComDeclaracaoUtf8",
                      {{"<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
                       {"TODDYNHO 200 ML", "AÇÚCAR ÇÃO ção"}},
                      {{"det/prod/xProd", "ACUCAR CAO cao"}}},
        CasoDeLeitura{"CaracteresEspeciais",
                      {{"TODDYNHO 200 ML", "A &amp; B &lt;C&gt; \"D\" 'E'"}},
                      {{"det/prod/xProd", "A & B <C> \"D\" 'E'"}}},
        CasoDeLeitura{"NumeroDeUmDigito",
                      {{"<dest/>", "<dest/><entrega><xLgr>Rua das Flores</xLgr><nro>7</nro>"
                                   "<xBairro>Centro</xBairro><xMun>Sao Paulo</xMun><UF>SP</UF>"
                                   "</entrega>"}},
                      {{"entrega/nro", "007"}, {"entrega/xLgr", "Rua das Flores"}}},
        CasoDeLeitura{"NumeroDeDoisDigitos",
                      {{"<dest/>", "<dest/><entrega><xLgr>Rua A</xLgr><nro> 12 </nro>"
                                   "<xBairro>Centro</xBairro><xMun>Sao Paulo</xMun><UF>SP</UF>"
                                   "</entrega>"}},
                      {{"entrega/nro", "012"}}},
        CasoDeLeitura{"NumeroQueNaoEPreenchido",
                      {{"<dest/>", "<dest/><entrega><xLgr>Rua A</xLgr><nro>S/N</nro>"
                                   "<xBairro>Centro</xBairro><xMun>Sao Paulo</xMun><UF>SP</UF>"
                                   "</entrega>"}},
                      {{"entrega/nro", "S/N"}}},
        CasoDeLeitura{
            "CasasDecimais",
            {{"<qCom>1.0000</qCom>", "<qCom>2</qCom>"},
             {"<vUnCom>2.00</vUnCom>", "<vUnCom>1.5</vUnCom>"},
             {"<vMP>2.00</vMP>", "<vMP>3</vMP>"}},
            {{"det/prod/qCom", "2.0000"}, {"det/prod/vUnCom", "1.50"}, {"pgto/MP/vMP", "3.00"}}}),
    [](const ::testing::TestParamInfo<CasoDeLeitura>& info) {
        // Case names are written to be valid gtest names as they stand.
        return std::string(info.param.nome);
    });

TEST_F(AutorizaCupom, FiveHundredItemsAreSentInOrder)
{
    // 500 items are accepted, while 501 are refused in EntradaRuim.
    modSat->doAutorizaCupom(vendaComItens(500));
    const NoCFe raiz = documentoEnviado();
    EXPECT_EQ(EstruturaCFe::confereVenda(raiz), QStringList());
    EXPECT_EQ(modSat->Retorno(), 6000);
    EXPECT_EQ(problemasDeTexto(enviado()), QStringList());
}

TEST_F(AutorizaCupom, PropertiesDescribeTheAuthorisedSale)
{
    modSat->doAutorizaCupom(cfeXml());

    // Converted with CodePage::paraCp1252 so it compares byte for byte with the base64 field of
    // the answer and with the file saved under VENDA.
    const QByteArray autorizado = CodePage::paraCp1252(modSat->XMLAutorizado());
    const std::optional<NoCFe> raiz = leDocumento(autorizado);
    ASSERT_TRUE(raiz.has_value());
    const NoCFe* infCFe = raiz->filho(u"infCFe"_s);
    ASSERT_NE(infCFe, nullptr);
    const QString id = infCFe->atributos.value(u"Id"_s);
    // Id is "CFe" followed by 44 digits, and ChaveCupom is those digits alone.
    EXPECT_TRUE(QRegularExpression(u"^CFe\\d{44}$"_s).match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(modSat->ChaveCupom(), id.mid(3));
    EXPECT_EQ(modSat->NumeroCupom(), infCFe->valor(u"ide/nCFe"_s).toInt());
    EXPECT_GT(modSat->NumeroCupom(), 0);
    EXPECT_EQ(modSat->NumeroSerie(), 900004019);
    EXPECT_EQ(infCFe->valor(u"ide/nserieSAT"_s), u"900004019"_s);
    EXPECT_EQ(modSat->Retorno(), 6000);

    // Session and message as the answer carried them; the driver log keeps the answer's beginning
    // on one line (the document is saved whole).
    const int sessao = sessaoDoEnvio();
    EXPECT_EQ(modSat->NumeroSessao(), sessao);
    const QString resposta = modSat->satDriver.RespostaComando();
    // The log writes the answer after this header on a single line.
    const QString linhaInteira = u"NumeroSessao: %1 - Resposta:"_s.arg(sessao) + resposta;
    ASSERT_GT(linhaInteira.size(), 4000) << "the answer carries a document";
    // The first 40 characters find the line without depending on its truncated end.
    const QStringList respostas = logDoDriver().filter(linhaInteira.left(40));
    ASSERT_EQ(respostas.size(), 1);
    // A line longer than 4000 characters keeps its first 4000 and a note of how many were dropped;
    // a 5000-character line ends with " ... (1000 caracteres omitidos)".
    EXPECT_EQ(respostas.first(), linhaInteira.left(4000) + u" ... (%1 caracteres omitidos)"_s.arg(
                                                               linhaInteira.size() - 4000));
    // The answer is split on "|": field 1 holds the code, field 3 the message, and field 6 the
    // document in base64.
    const QStringList campos = resposta.split(u'|');
    ASSERT_GE(campos.size(), 7);
    EXPECT_EQ(campos[1], u"06000"_s);
    EXPECT_EQ(modSat->Mensagem(), campos[3].trimmed());
    EXPECT_FALSE(modSat->Mensagem().isEmpty());
    EXPECT_EQ(autorizado, QByteArray::fromBase64(campos[6].toLatin1()));

    // The authorised document is kept under VENDA as "AD" plus its key plus ".xml".
    const QString guardado = arquivoUnico(u"VENDA"_s, u"AD"_s + modSat->ChaveCupom() + u".xml"_s);
    EXPECT_EQ(conteudoDoArquivo(guardado), autorizado);
}

TEST_F(AutorizaCupom, AuthorisedDocumentWithoutDeclarationGainsOne)
{
    ConfiguracaoEmulador c = aparelho.configuracao();
    // The emulator returns the document without an XML declaration, and the property must add
    // exactly one.
    c.semDeclaracaoXml = true;
    aparelho.altera(c);
    modSat->doAutorizaCupom(cfeXml());
    EXPECT_TRUE(
        modSat->XMLAutorizado().startsWith(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe"_s))
        << modSat->XMLAutorizado().left(80).toStdString();
    EXPECT_EQ(modSat->XMLAutorizado().count(u"<?xml"_s), 1);
}

TEST_F(AutorizaCupom, AnswerFetchedAgainKeepsTheSessionFirstSent)
{
    ConfiguracaoEmulador c = aparelho.configuracao();
    // The emulator answers once with a wrong session; the driver fetches the answer again, logs
    // the recovery and keeps the session it first sent.
    c.sessaoErradaUmaVez = 1;
    aparelho.altera(c);

    modSat->doAutorizaCupom(cfeXml());

    const int sessao = sessaoDoEnvio();
    EXPECT_EQ(modSat->NumeroSessao(), sessao);
    EXPECT_EQ(modSat->Retorno(), 6000);
    EXPECT_TRUE(logDoDriver().contains(u"   Sessao [%1] recuperada com sucesso"_s.arg(sessao)));
    EXPECT_EQ(modSat->ChaveCupom().size(), 44);
}

TEST_F(AutorizaCupom, PropertiesWithoutAnyDocumentWriteTheModelOut)
{
    // With no sale authorised, both properties write out the empty model with a declaration and
    // its root, without filling the model.
    EXPECT_TRUE(
        modSat->XMLAutorizado().startsWith(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe>"_s));
    EXPECT_TRUE(modSat->XMLAutorizadoCanc().startsWith(
        u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc>"_s));
    EXPECT_TRUE(modSat->CFe().XmlText().isEmpty()) << "reading a property changes nothing";
}

struct CasoDeRecusa {
    const char* nome;
    // Changes made to the emulator before the sale; codigo is the expected Retorno and the number
    // in brackets in the failure message.
    void (*prepara)(ConfiguracaoEmulador&);
    int codigo;
};

class RecusaDoAparelho : public AutorizaCupom, public ::testing::WithParamInterface<CasoDeRecusa>
{
};

TEST_P(RecusaDoAparelho, FailsWithTheCodeAndTheAnswersMessage)
{
    ConfiguracaoEmulador c = aparelho.configuracao();
    GetParam().prepara(c);
    aparelho.altera(c);

    const QString falha = falhaDe([&] { modSat->doAutorizaCupom(cfeXml()); });

    EXPECT_EQ(modSat->Retorno(), GetParam().codigo);
    // The failure text is the prefix, then the code in brackets, then the message the answer
    // carried.
    EXPECT_EQ(falha, kPrefixo + u"[%1] "_s.arg(GetParam().codigo) + modSat->Mensagem());
    EXPECT_FALSE(modSat->Mensagem().isEmpty());
    // The refused sale still reaches the device exactly once.
    EXPECT_EQ(chamadasAoAparelho(u"EnviarDadosVenda"_s).size(), 1);
    // What was sent stays under ENVIADO; nothing comes back under VENDA.
    EXPECT_FALSE(enviado().isEmpty());
    EXPECT_EQ(arquivosSob(base.arquivo(u"VENDA"_s)), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Recusas, RecusaDoAparelho,
    ::testing::Values(
        CasoDeRecusa{"Rejeicao",
                     [](ConfiguracaoEmulador& c) {
                         // The expected code is the one given in recusarVenda.
                         c.recusarVenda = 6010;
                         c.codigoRejeicao = 1999;
                     },
                     6010},
        CasoDeRecusa{"Ocupado", [](ConfiguracaoEmulador& c) { c.ocupado = true; }, 6098},
        CasoDeRecusa{"CodigoDeAtivacaoErrado",
                     [](ConfiguracaoEmulador& c) { c.codigoAtivacao = u"00000000"_s; }, 6001},
        CasoDeRecusa{"OutraAssinatura",
                     [](ConfiguracaoEmulador& c) { c.assinaturaAC = u"OUTRA"_s; }, 6004},
        // An answer without "|" is code 0, and its whole text is the message.
        CasoDeRecusa{"RespostaSemSeparador", [](ConfiguracaoEmulador& c) { c.respostaLixo = true; },
                     0}),
    [](const ::testing::TestParamInfo<CasoDeRecusa>& info) {
        return std::string(info.param.nome);
    });

TEST_F(AutorizaCupom, AnswerWithoutSeparatorIsWhollyTheMessage)
{
    ConfiguracaoEmulador c = aparelho.configuracao();
    c.respostaLixo = true;
    aparelho.altera(c);
    const QString falha = falhaDe([&] { modSat->doAutorizaCupom(cfeXml()); });
    // Without a separator the whole answer becomes the message and the code is 0.
    EXPECT_EQ(modSat->Mensagem(), modSat->satDriver.RespostaComando());
    EXPECT_FALSE(modSat->satDriver.RespostaComando().contains(u'|'));
    EXPECT_TRUE(falha.startsWith(kPrefixo + u"[0] "_s));
}

struct CasoDeEntradaRuim {
    const char* nome;
    QString (*documento)();
    const char* trecho; // a part of the message after the prefix
};

class EntradaRuim : public AutorizaCupom, public ::testing::WithParamInterface<CasoDeEntradaRuim>
{
};

TEST_P(EntradaRuim, FailsWithAMessageAndSendsNothing)
{
    // Every case must fail before sending: no EnviarDadosVenda call and no file under ENVIADO.
    const QString falha = falhaDe([&] { modSat->doAutorizaCupom(GetParam().documento()); });

    EXPECT_TRUE(falha.startsWith(kPrefixo)) << falha.toStdString();
    EXPECT_TRUE(falha.contains(QString::fromUtf8(GetParam().trecho))) << falha.toStdString();
    EXPECT_EQ(chamadasAoAparelho(u"EnviarDadosVenda"_s), QStringList());
    EXPECT_EQ(arquivosSob(base.arquivo(u"ENVIADO"_s)), QStringList());
}

// Each trecho must appear in the message: an empty input mentions "vazio", 501 items mention "500
// itens", a letter outside Windows-1252 is named by its code point such as U+0150, and a number
// with a comma or with letters quotes the bad text.
INSTANTIATE_TEST_SUITE_P(
    Entradas, EntradaRuim,
    ::testing::Values(
        CasoDeEntradaRuim{"Vazio", [] { return QString(); }, "vazio"},
        CasoDeEntradaRuim{"NaoEXml", [] { return u"venda 1: TODDYNHO 2,00"_s; }, "XML"},
        CasoDeEntradaRuim{"Truncado", [] { return cfeXml().left(cfeXml().indexOf(u"<pgto>"_s)); },
                          "incompleto"},
        CasoDeEntradaRuim{"OutraRaiz", [] { return u"<NFe><infNFe versao=\"4.00\"/></NFe>"_s; },
                          "<NFe>"},
        CasoDeEntradaRuim{"SemInfCFe", [] { return u"<CFe><ide/></CFe>"_s; }, "<infCFe>"},
        CasoDeEntradaRuim{"QuinhentosEUmItens", [] { return vendaComItens(501); }, "500 itens"},
        CasoDeEntradaRuim{"CaractereDeControle",
                          [] { return cfeXml().replace(u"TODDYNHO"_s, u"TODDY\u0001NHO"_s); },
                          "controle"},
        CasoDeEntradaRuim{"EComercialSolto",
                          [] { return cfeXml().replace(u"TODDYNHO"_s, u"TODDY & NHO"_s); }, "XML"},
        CasoDeEntradaRuim{"AspasNoAtributo",
                          [] { return cfeXml().replace(u"nItem=\"1\""_s, u"nItem=\"1\"\""_s); },
                          "XML"},
        CasoDeEntradaRuim{"LetraForaDoWindows1252",
                          [] { return cfeXml().replace(u"TODDYNHO"_s, u"TODDYNHŐ"_s); }, "U+0150"},
        CasoDeEntradaRuim{
            "ReferenciasForaDoWindows1252",
            [] { return cfeXml().replace(u"TODDYNHO"_s, u"&#x141;&#x4E2D;&#x1F600;"_s); },
            "U+0141"},
        CasoDeEntradaRuim{
            "Utf8GravadoSemConjuntoDeCaracteres",
            [] { return cfeXml().replace(u"TODDYNHO"_s, CodePage::deCp1252(u"Łód"_s.toUtf8())); },
            "U+0141"},
        CasoDeEntradaRuim{"NumeroComVirgula",
                          [] { return cfeXml().replace(u"<qCom>1.0000"_s, u"<qCom>1,0000"_s); },
                          "1,0000"},
        CasoDeEntradaRuim{"NumeroComLetras",
                          [] { return cfeXml().replace(u"<vMP>2.00"_s, u"<vMP>dois"_s); }, "dois"}),
    [](const ::testing::TestParamInfo<CasoDeEntradaRuim>& info) {
        return std::string(info.param.nome);
    });

TEST_F(AutorizaCupom, DriverThatWasNeverPreparedFailsWithThePrefix)
{
    // A module built directly on the data module and never configured fails with the authorisation
    // prefix.
    TdmSAT novo(*modDados);
    EXPECT_EQ(falhaDe([&] { novo.doAutorizaCupom(cfeXml()); }),
              kPrefixo + u"SAT não foi inicializado corretamente"_s);
}
