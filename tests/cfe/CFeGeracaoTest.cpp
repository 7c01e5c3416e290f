/*
 * Tests how TCFe writes sale documents. Each sample is read into a model set up as by the SAT
 * module and written out again. The output is parsed with leArvore and checked by path, by the
 * order of child elements, and against LeiauteCFe::confereVenda. Parameter tables cover the
 * cleaning of text values, the padding of street numbers and the decimal places of numeric fields.
 * Other tests cover the line layout, signature handling, and whether a second regeneration repeats
 * the first byte for byte.
 */
#include "AmostrasCFe.h"
#include "ArvoreXml.h"
#include "LeiauteCFe.h"
#include "common/CodePage.h"
#include "sat/cfe/CFe.h"
#include "sat/driver/SatConfig.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

const QByteArray kDeclaracao = R"(<?xml version="1.0" encoding="UTF-8"?>)";

// A path in the document and the text expected there, or "<ausente>" when the element must be
// missing, as valor returns for an absent path.
struct Campo {
    QString caminho;
    QString valor;
};

// Reads the document into a model left as by the set-up and writes it out again.
QByteArray regenera(const QByteArray& documento, bool ajustarNro = true)
{
    TCFe cfe;
    AmostrasCFe::inicializaComoNaConfiguracao(cfe);
    // Must be set before the read and the write. CFeGeracaoNro shows its effect on short street
    // numbers.
    cfe.AjustarTagNro = ajustarNro;
    cfe.LoadFromXml(documento);
    return cfe.GerarXml();
}

void confereCampos(const NoXml& raiz, const std::vector<Campo>& campos)
{
    for (const Campo& campo : campos)
        EXPECT_EQ(raiz.valor(campo.caminho), campo.valor) << campo.caminho.toStdString();
}

void confereLeiaute(const QByteArray& gerado)
{
    EXPECT_EQ(LeiauteCFe::confereVenda(leArvore(gerado), LeiauteCFe::Textos::Limpos),
              QStringList());
}

TEST(CFeGeracao, RegeneratesTheSampleSaleWithTheApplicationFieldsOnly)
{
    const QByteArray gerado = regenera(AmostrasCFe::amostra(u"cfe.xml"_s));
    confereLeiaute(gerado);
    const NoXml cfe = leArvore(gerado);
    const NoXml* infCFe = cfe.busca(u"infCFe"_s);
    ASSERT_NE(infCFe, nullptr);
    // Only versaoDadosEnt is written on infCFe. dest and total come out as empty elements, and
    // each group's children are compared in written order.
    EXPECT_EQ(infCFe->atributos, (QMap<QString, QString>{{u"versaoDadosEnt"_s, u"0.06"_s}}));
    EXPECT_EQ(infCFe->nomesDosFilhos(), (QStringList{u"ide"_s, u"emit"_s, u"dest"_s, u"det"_s,
                                                     u"total"_s, u"pgto"_s, u"infAdic"_s}));
    EXPECT_EQ(cfe.busca(u"infCFe/emit"_s)->nomesDosFilhos(),
              (QStringList{u"CNPJ"_s, u"IE"_s, u"IM"_s, u"cRegTribISSQN"_s, u"indRatISSQN"_s}));
    EXPECT_EQ(cfe.busca(u"infCFe/det/prod"_s)->nomesDosFilhos(),
              (QStringList{u"cProd"_s, u"xProd"_s, u"CFOP"_s, u"uCom"_s, u"qCom"_s, u"vUnCom"_s,
                           u"indRegra"_s}));
    EXPECT_TRUE(cfe.busca(u"infCFe/dest"_s)->filhos.empty());
    EXPECT_TRUE(cfe.busca(u"infCFe/total"_s)->filhos.empty());
    // numeroCaixa comes out padded to three digits, qCom with four decimals and vUnCom and vMP
    // with two.
    confereCampos(
        cfe, {{u"infCFe/ide/CNPJ"_s, u"16716114000172"_s},
              {u"infCFe/ide/signAC"_s, u"SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT"_s},
              {u"infCFe/ide/numeroCaixa"_s, u"002"_s},
              {u"infCFe/emit/CNPJ"_s, u"08723218000186"_s},
              {u"infCFe/emit/IE"_s, u"149626224113"_s},
              {u"infCFe/emit/IM"_s, u"123123"_s},
              {u"infCFe/emit/cRegTribISSQN"_s, u"3"_s},
              {u"infCFe/emit/indRatISSQN"_s, u"N"_s},
              {u"infCFe/det/prod/cProd"_s, u"7894321722016"_s},
              {u"infCFe/det/prod/xProd"_s, u"TODDYNHO 200 ML"_s},
              {u"infCFe/det/prod/CFOP"_s, u"5102"_s},
              {u"infCFe/det/prod/uCom"_s, u"UN"_s},
              {u"infCFe/det/prod/qCom"_s, u"1.0000"_s},
              {u"infCFe/det/prod/vUnCom"_s, u"2.00"_s},
              {u"infCFe/det/prod/indRegra"_s, u"A"_s},
              {u"infCFe/det/imposto/ICMS/ICMSSN102/Orig"_s, u"0"_s},
              {u"infCFe/det/imposto/ICMS/ICMSSN102/CSOSN"_s, u"500"_s},
              {u"infCFe/det/imposto/PIS/PISSN/CST"_s, u"49"_s},
              {u"infCFe/det/imposto/COFINS/COFINSSN/CST"_s, u"49"_s},
              {u"infCFe/pgto/MP/cMP"_s, u"01"_s},
              {u"infCFe/pgto/MP/vMP"_s, u"2.00"_s},
              // The line breaks go without a blank in their place; the blanks next to them stay.
              {u"infCFe/infAdic/infCpl"_s,
               u"Valores aproximados dos tributos:Fed R$ 0,23 / Est R$ 0,36Fonte: IBPT (9oi3aC) "
               "Balcao: Venda Balcao TK: 100296906 SS: 100001680 VND: PATRI OP"_s}});
    EXPECT_EQ(cfe.busca(u"infCFe/det"_s)->atributos.value(u"nItem"_s), u"1"_s);
}

TEST(CFeGeracao, RegeneratesTheSampleWithTaxesAndBuyer)
{
    const QByteArray gerado = regenera(AmostrasCFe::amostra(u"cfe-teste.xml"_s));
    confereLeiaute(gerado);
    const NoXml cfe = leArvore(gerado);
    // Here emit is written without IM, and imposto opens with vItem12741 ahead of the three tax
    // groups.
    EXPECT_EQ(cfe.busca(u"infCFe/emit"_s)->nomesDosFilhos(),
              (QStringList{u"CNPJ"_s, u"IE"_s, u"cRegTribISSQN"_s, u"indRatISSQN"_s}));
    EXPECT_EQ(cfe.busca(u"infCFe/det/imposto"_s)->nomesDosFilhos(),
              (QStringList{u"vItem12741"_s, u"ICMS"_s, u"PIS"_s, u"COFINS"_s}));
    EXPECT_FALSE(cfe.existe(u"infCFe/infAdic"_s));
    confereCampos(cfe, {{u"infCFe/ide/numeroCaixa"_s, u"099"_s},
                        {u"infCFe/emit/cRegTribISSQN"_s, u"1"_s},
                        {u"infCFe/dest/CNPJ"_s, u"16716114000172"_s},
                        {u"infCFe/det/prod/xProd"_s, u"MiniPc Tanca"_s},
                        {u"infCFe/det/prod/vUnCom"_s, u"654.32"_s},
                        {u"infCFe/det/imposto/vItem12741"_s, u"1.00"_s},
                        {u"infCFe/det/imposto/ICMS/ICMS00/CST"_s, u"00"_s},
                        {u"infCFe/det/imposto/ICMS/ICMS00/pICMS"_s, u"12.00"_s},
                        {u"infCFe/det/imposto/PIS/PISAliq/CST"_s, u"01"_s},
                        {u"infCFe/det/imposto/PIS/PISAliq/vBC"_s, u"654.32"_s},
                        {u"infCFe/det/imposto/PIS/PISAliq/pPIS"_s, u"0.0600"_s},
                        {u"infCFe/det/imposto/COFINS/COFINSAliq/vBC"_s, u"654.32"_s},
                        {u"infCFe/det/imposto/COFINS/COFINSAliq/pCOFINS"_s, u"0.0400"_s},
                        {u"infCFe/total/vCFeLei12741"_s, u"1.00"_s},
                        {u"infCFe/pgto/MP/vMP"_s, u"2000.00"_s}});
}

TEST(CFeGeracao, AModelJustSetUpWritesTheHeaderItWasGiven)
{
    TSatConfig config;
    config.ide_CNPJ = AmostrasCFe::kCnpjSoftwareHouse;
    config.ide_numeroCaixa = 7;
    config.emit_CNPJ = AmostrasCFe::kCnpjEstabelecimento;
    config.emit_IE = AmostrasCFe::kIeEstabelecimento;
    config.emit_cRegTrib = TRegTrib::RTRegimeNormal;
    config.emit_cRegTribISSQN = TRegTribISSQN::RTISSNenhum;
    config.emit_indRatISSQN = TindRatISSQN::irNao;
    config.infCFe_versaoDadosEnt = 0.08;
    TCFe cfe;
    // signAC goes in as CP1252 bytes and the model keeps the Ç. In the written document the Ç is
    // reduced to C, as text values are when written.
    cfe.Inicializa(config, CodePage::paraCp1252(u"ASSINATURA Ç"_s));
    EXPECT_EQ(cfe.ide.mod, 59);
    EXPECT_EQ(cfe.ide.signAC, u"ASSINATURA Ç"_s);
    EXPECT_EQ(cfe.Emit.cRegTrib, TRegTrib::RTRegimeNormal);
    const NoXml gerado = leArvore(cfe.GerarXml());
    EXPECT_EQ(gerado.busca(u"infCFe"_s)->atributos.value(u"versaoDadosEnt"_s), u"0.08"_s);
    // With RTISSNenhum no cRegTribISSQN is written, and with no IM set that element is left out
    // too.
    EXPECT_EQ(gerado.busca(u"infCFe/emit"_s)->nomesDosFilhos(),
              (QStringList{u"CNPJ"_s, u"IE"_s, u"indRatISSQN"_s}));
    confereCampos(gerado, {{u"infCFe/ide/CNPJ"_s, AmostrasCFe::kCnpjSoftwareHouse},
                           {u"infCFe/ide/signAC"_s, u"ASSINATURA C"_s},
                           {u"infCFe/ide/numeroCaixa"_s, u"007"_s},
                           {u"infCFe/emit/CNPJ"_s, AmostrasCFe::kCnpjEstabelecimento},
                           {u"infCFe/emit/IE"_s, AmostrasCFe::kIeEstabelecimento},
                           {u"infCFe/emit/indRatISSQN"_s, u"N"_s}});
}

// Depth of each line from its tags, to compare with the blanks in front of it.
TEST(CFeGeracao, WritesOneElementPerLineIndentedByThreeWithCrLf)
{
    const QByteArray gerado = regenera(AmostrasCFe::amostra(u"cfe.xml"_s));
    // The declaration is followed directly by <CFe> with no break, and the last line, </CFe>, has
    // no break after it.
    ASSERT_TRUE(gerado.startsWith(kDeclaracao + "<CFe>\r\n")) << gerado.left(60).constData();
    EXPECT_TRUE(gerado.endsWith("\r\n</CFe>"));
    EXPECT_FALSE(QByteArray(gerado).replace("\r\n", "").contains('\n'));
    EXPECT_FALSE(QByteArray(gerado).replace("\r\n", "").contains('\r'));
    // Walks the lines after the declaration with a running depth. A closing tag lowers the depth
    // before its own line is checked. A line that opens an element without closing it on that line
    // raises the depth for the lines after it.
    const QList<QByteArray> linhas = gerado.mid(kDeclaracao.size()).split('\n');
    int profundidade = 0;
    for (QByteArray linha : linhas) {
        // split('\n') leaves the \r of each CRLF at the end of the line, and chop removes it.
        linha.chop(linha.endsWith('\r') ? 1 : 0);
        const QByteArray semRecuo = linha.trimmed();
        if (semRecuo.startsWith("</"))
            --profundidade;
        // For example, "   <ide>" at depth 1 needs 3 blanks, and each child line inside it, at
        // depth 2, needs 6.
        EXPECT_EQ(linha.size() - semRecuo.size(), 3 * profundidade) << linha.constData();
        const bool abreSemFechar =
            !semRecuo.startsWith("</") && !semRecuo.endsWith("/>") && !semRecuo.contains("</");
        if (abreSemFechar)
            ++profundidade;
    }
    // Ending at zero means every line that opened an element had a closing line to match.
    EXPECT_EQ(profundidade, 0);
}

TEST(CFeGeracao, WithoutIndentationTheDocumentIsOneLine)
{
    TCFe cfe;
    AmostrasCFe::inicializaComoNaConfiguracao(cfe);
    // The set-up turns indentation on; it is switched off here, before the write.
    cfe.IdentarXML = false;
    cfe.LoadFromXml(AmostrasCFe::amostra(u"cfe.xml"_s));
    const QByteArray gerado = cfe.GerarXml();
    EXPECT_TRUE(gerado.startsWith(kDeclaracao + "<CFe><infCFe versaoDadosEnt=\"0.06\"><ide>"));
    EXPECT_FALSE(gerado.contains('\n'));
    EXPECT_FALSE(gerado.contains('\r'));
    // After GerarXml, XmlText holds exactly what it returned.
    EXPECT_EQ(cfe.XmlText(), gerado);
}

// A value of xProd in the sample, written into the document escaped, as an application would.
QByteArray comProduto(const QString& xProd)
{
    QByteArray documento = AmostrasCFe::amostra(u"cfe-teste.xml"_s);
    // toHtmlEscaped turns &, <, > and the double quote into entities so the spliced sample stays
    // well formed. The read then gives back the original characters.
    return documento.replace("<xProd>MiniPc Tanca</xProd>",
                             "<xProd>" + xProd.toHtmlEscaped().toUtf8() + "</xProd>");
}

struct CasoDeTexto {
    const char* nome;
    QString entrada;
    QString esperado;
};

void PrintTo(const CasoDeTexto& caso, std::ostream* saida)
{
    *saida << caso.nome;
}

class CFeGeracaoTexto : public testing::TestWithParam<CasoDeTexto>
{
};

TEST_P(CFeGeracaoTexto, CleansTheValue)
{
    const QByteArray gerado = regenera(comProduto(GetParam().entrada));
    EXPECT_EQ(leArvore(gerado).valor(u"infCFe/det/prod/xProd"_s), GetParam().esperado);
    confereLeiaute(gerado);
}

// The cases are: runs of blanks shrink to one and the ends are trimmed; a tab becomes a blank; a
// line break is removed with nothing in its place; accents are stripped; the euro and per-mille
// signs become blanks, as does the no-break space; the ordinal sign is dropped; characters outside
// CP1252 become "?"; and the markup characters come back unchanged. In "fim \n inicio" both blanks
// remain, so the collapsing of blanks does not reach across a removed break.
INSTANTIATE_TEST_SUITE_P(
    Casos, CFeGeracaoTexto,
    testing::Values(CasoDeTexto{"brancos", u"  MiniPc   Tanca  "_s, u"MiniPc Tanca"_s},
                    CasoDeTexto{"tabulacao", u"Mini\tPc"_s, u"Mini Pc"_s},
                    CasoDeTexto{"quebra", u"linha1\nlinha2"_s, u"linha1linha2"_s},
                    CasoDeTexto{"quebra_entre_brancos", u"fim \n inicio"_s, u"fim  inicio"_s},
                    CasoDeTexto{"acentos", u"AÇÃO é ótima"_s, u"ACAO e otima"_s},
                    CasoDeTexto{"simbolos_do_cp1252", u"a€b ‰c"_s, u"a b c"_s},
                    CasoDeTexto{"ordinal_e_espaco_duro", u"nº 5\u00A0kg"_s, u"n 5 kg"_s},
                    CasoDeTexto{"fora_do_cp1252", u"Ωmega"_s, u"?mega"_s},
                    CasoDeTexto{"marcacao_do_xml", u"A & B \"C\" <D> 'E'"_s,
                                u"A & B \"C\" <D> 'E'"_s}),
    [](const testing::TestParamInfo<CasoDeTexto>& info) { return std::string(info.param.nome); });

TEST(CFeGeracao, EscapesTheXmlMarkupCharacters)
{
    const QByteArray gerado = regenera(comProduto(u"A & B \"C\" <D>"_s));
    // Double quotes in text are written as &quot;, alongside &amp;, &lt; and &gt;.
    EXPECT_TRUE(gerado.contains("<xProd>A &amp; B &quot;C&quot; &lt;D&gt;</xProd>"))
        << gerado.constData();
}

// XML 1.0 has no way to carry a backspace, not even escaped: one set in the model by a
// program must not make the document unreadable.
TEST(CFeGeracao, ControlCharactersSetInTheModelBecomeBlanks)
{
    TCFe cfe;
    AmostrasCFe::inicializaComoNaConfiguracao(cfe);
    cfe.LoadFromXml(AmostrasCFe::amostra(u"cfe-teste.xml"_s));
    // The value is set after the read, so only the write can clean it. The backspace and 0x01
    // become blanks, and nothing is left of the trailing DEL.
    cfe.Det.at(0).prod.xProd = u"Mini\bPc\x01Tanca\x7F"_s;
    const QByteArray gerado = cfe.GerarXml();
    EXPECT_EQ(leArvore(gerado).valor(u"infCFe/det/prod/xProd"_s), u"Mini Pc Tanca"_s);
}

// The 8-bit codes 192 to 255, as a document without a declaration carries them.
TEST(CFeGeracao, AccentedLettersBecomeTheirBaseLetters)
{
    struct Faixa {
        int de;
        int ate;
        char letra;
    };
    // Each row gives a range of codes and the one letter every code in it must become. The rows
    // cover 192 to 255 once each, which the count of 64 confirms.
    const Faixa tabela[] = {{192, 198, 'A'}, {199, 199, 'C'}, {200, 203, 'E'}, {204, 207, 'I'},
                            {208, 208, 'D'}, {209, 209, 'N'}, {210, 214, 'O'}, {215, 215, 'x'},
                            {216, 216, '0'}, {217, 220, 'U'}, {221, 221, 'Y'}, {222, 222, 'b'},
                            {223, 223, 'B'}, {224, 230, 'a'}, {231, 231, 'c'}, {232, 235, 'e'},
                            {236, 239, 'i'}, {240, 240, 'o'}, {241, 241, 'n'}, {242, 246, 'o'},
                            {247, 247, '/'}, {248, 248, '0'}, {249, 252, 'u'}, {253, 253, 'y'},
                            {254, 254, 'b'}, {255, 255, 'y'}};
    QByteArray letras;
    QString esperado;
    for (const Faixa& faixa : tabela) {
        for (int codigo = faixa.de; codigo <= faixa.ate; ++codigo) {
            letras.append(static_cast<char>(codigo));
            esperado.append(QLatin1Char(faixa.letra));
        }
    }
    ASSERT_EQ(letras.size(), 64);
    QByteArray documento = AmostrasCFe::amostra(u"cfe.xml"_s);
    // The single bytes put into xProd are read as 8-bit codes only while the sample declares no
    // encoding, so that premise is checked first.
    ASSERT_FALSE(documento.contains("encoding"));
    documento.replace("TODDYNHO 200 ML", letras);
    const QByteArray gerado = regenera(documento);
    EXPECT_EQ(leArvore(gerado).valor(u"infCFe/det/prod/xProd"_s), esperado);
}

struct CasoDeNumero {
    QString nro;
    bool ajustar;
    QString esperado;
};

void PrintTo(const CasoDeNumero& caso, std::ostream* saida)
{
    *saida << '"' << caso.nro.toStdString() << (caso.ajustar ? "\"" : "\" sem ajuste");
}

class CFeGeracaoNro : public testing::TestWithParam<CasoDeNumero>
{
};

TEST_P(CFeGeracaoNro, PadsShortStreetNumbers)
{
    QByteArray documento = AmostrasCFe::amostra(u"cfe-teste.xml"_s);
    // An entrega group carrying the case's nro is spliced in right after </dest>.
    documento.replace("</dest>", "</dest><entrega><xLgr>Rua Um</xLgr><nro>" +
                                     GetParam().nro.toUtf8() +
                                     "</nro><xBairro>Centro</xBairro><xMun>Rio de "
                                     "Janeiro</xMun><UF>RJ</UF></entrega>");
    const QByteArray gerado = regenera(documento, GetParam().ajustar);
    EXPECT_EQ(leArvore(gerado).valor(u"infCFe/entrega/nro"_s), GetParam().esperado);
    confereLeiaute(gerado);
}

// With padding on, one or two digits are padded with zeros to three, after surrounding blanks are
// trimmed (" 7 " gives 007). Three or more digits, S/N and 1A stay as they are. With padding off,
// 1 stays 1.
INSTANTIATE_TEST_SUITE_P(
    Casos, CFeGeracaoNro,
    testing::Values(CasoDeNumero{u"1"_s, true, u"001"_s}, CasoDeNumero{u"12"_s, true, u"012"_s},
                    CasoDeNumero{u" 7 "_s, true, u"007"_s}, CasoDeNumero{u"123"_s, true, u"123"_s},
                    CasoDeNumero{u"1234"_s, true, u"1234"_s},
                    CasoDeNumero{u"S/N"_s, true, u"S/N"_s}, CasoDeNumero{u"1A"_s, true, u"1A"_s},
                    CasoDeNumero{u"1"_s, false, u"1"_s}));

// A piece of cfe-teste.xml, what replaces it, the path of the changed field and the text expected
// there.
struct CasoDecimal {
    QByteArray procura;
    QByteArray troca;
    QString caminho;
    QString esperado;
};

void PrintTo(const CasoDecimal& caso, std::ostream* saida)
{
    *saida << caso.troca.constData();
}

class CFeGeracaoDecimais : public testing::TestWithParam<CasoDecimal>
{
};

TEST_P(CFeGeracaoDecimais, WritesTheLayoutsDecimals)
{
    const CasoDecimal& caso = GetParam();
    QByteArray documento = AmostrasCFe::amostra(u"cfe-teste.xml"_s);
    // If the sample stops holding the piece, the case fails here instead of passing on an
    // unchanged document.
    ASSERT_TRUE(documento.contains(caso.procura));
    const QByteArray gerado = regenera(documento.replace(caso.procura, caso.troca));
    EXPECT_EQ(leArvore(gerado).valor(caso.caminho), caso.esperado);
    confereLeiaute(gerado);
}

const QString kProd = u"infCFe/det/prod/"_s;
const QString kImposto = u"infCFe/det/imposto/"_s;

// Quantities get four decimals (2.12345 gives 2.1235). vUnCom gets two or three (2.5 gives 2.50,
// 2.675 is kept, 1.0049 gives 1.005). Discounts, tax values and payments get two, with halves
// going up (0.125 gives 0.13, 1.005 gives 1.01). A vDesc or vCFeLei12741 that rounds to zero, like
// 0.004, is left out. pICMS keeps two places and pPIS four.
INSTANTIATE_TEST_SUITE_P(
    Casos, CFeGeracaoDecimais,
    testing::Values(
        CasoDecimal{"<qCom>1.0000</qCom>", "<qCom>1.5</qCom>", kProd + u"qCom"_s, u"1.5000"_s},
        CasoDecimal{"<qCom>1.0000</qCom>", "<qCom>2.12345</qCom>", kProd + u"qCom"_s, u"2.1235"_s},
        CasoDecimal{"<qCom>1.0000</qCom>", "<qCom>3</qCom>", kProd + u"qCom"_s, u"3.0000"_s},
        CasoDecimal{"<vUnCom>654.320</vUnCom>", "<vUnCom>2.5</vUnCom>", kProd + u"vUnCom"_s,
                    u"2.50"_s},
        CasoDecimal{"<vUnCom>654.320</vUnCom>", "<vUnCom>2.675</vUnCom>", kProd + u"vUnCom"_s,
                    u"2.675"_s},
        CasoDecimal{"<vUnCom>654.320</vUnCom>", "<vUnCom>1.0049</vUnCom>", kProd + u"vUnCom"_s,
                    u"1.005"_s},
        CasoDecimal{"<indRegra>A</indRegra>", "<indRegra>A</indRegra><vDesc>0.125</vDesc>",
                    kProd + u"vDesc"_s, u"0.13"_s},
        CasoDecimal{"<indRegra>A</indRegra>", "<indRegra>A</indRegra><vDesc>0.004</vDesc>",
                    kProd + u"vDesc"_s, u"<ausente>"_s},
        CasoDecimal{"<vItem12741>1.00</vItem12741>", "<vItem12741>1.005</vItem12741>",
                    kImposto + u"vItem12741"_s, u"1.01"_s},
        CasoDecimal{"<pICMS>12.00</pICMS>", "<pICMS>7</pICMS>", kImposto + u"ICMS/ICMS00/pICMS"_s,
                    u"7.00"_s},
        CasoDecimal{"<pPIS>0.0600</pPIS>", "<pPIS>0.0165</pPIS>", kImposto + u"PIS/PISAliq/pPIS"_s,
                    u"0.0165"_s},
        CasoDecimal{"<pPIS>0.0600</pPIS>", "<pPIS>0.06</pPIS>", kImposto + u"PIS/PISAliq/pPIS"_s,
                    u"0.0600"_s},
        CasoDecimal{"<vMP>2000.00</vMP>", "<vMP>10</vMP>", u"infCFe/pgto/MP/vMP"_s, u"10.00"_s},
        CasoDecimal{"<vCFeLei12741>1.00</vCFeLei12741>", "<vCFeLei12741>0.004</vCFeLei12741>",
                    u"infCFe/total/vCFeLei12741"_s, u"<ausente>"_s}));

// What is written and read back must be written the same way again.
TEST(CFeGeracao, RegeneratingARegeneratedDocumentChangesNothing)
{
    // The last entry is the sale with its item repeated three times, so numbering past the first
    // item is covered.
    const std::pair<const char*, QByteArray> documentos[] = {
        {"cfe.xml", AmostrasCFe::amostra(u"cfe.xml"_s)},
        {"cfe-teste.xml", AmostrasCFe::amostra(u"cfe-teste.xml"_s)},
        {"cfe-autorizado.xml", AmostrasCFe::amostra(u"cfe-autorizado.xml"_s)},
        {"3 itens", AmostrasCFe::vendaComItens(3)}};
    for (const auto& [nome, documento] : documentos) {
        SCOPED_TRACE(nome);
        const QByteArray primeira = regenera(documento);
        // The second output is compared with the first, not with the sample. The first pass may
        // change the sample, but its result must be stable.
        EXPECT_EQ(regenera(primeira), primeira);
    }
}

TEST(CFeGeracao, AnAuthorisedSaleIsWrittenBackWithoutTheDevicesFields)
{
    const QByteArray gerado = regenera(AmostrasCFe::amostra(u"cfe-autorizado.xml"_s));
    confereLeiaute(gerado);
    const NoXml cfe = leArvore(gerado);
    // Only versaoDadosEnt is written on infCFe, and ide keeps just CNPJ, signAC and numeroCaixa.
    // ICMSTot, vTroco and the fiscal observations are left out, while the signature is written
    // back with its digest and reference.
    EXPECT_EQ(cfe.busca(u"infCFe"_s)->atributos.keys(), QStringList{u"versaoDadosEnt"_s});
    EXPECT_EQ(cfe.busca(u"infCFe/ide"_s)->nomesDosFilhos(),
              (QStringList{u"CNPJ"_s, u"signAC"_s, u"numeroCaixa"_s}));
    EXPECT_FALSE(cfe.existe(u"infCFe/total/ICMSTot"_s));
    EXPECT_FALSE(cfe.existe(u"infCFe/pgto/vTroco"_s));
    EXPECT_FALSE(cfe.existe(u"infCFe/infAdic/obsFisco"_s));
    EXPECT_EQ(cfe.valor(u"Signature/SignedInfo/Reference/DigestValue"_s),
              u"ZqVDFXd/eo4uGGpBbIHJQQ8ZcNN7k5eaZSE0xibgB1Y="_s);
    EXPECT_EQ(cfe.busca(u"Signature/SignedInfo/Reference"_s)->atributos.value(u"URI"_s),
              u"#CFe35150708723218000186599000040190000215133408"_s);
}

TEST(CFeGeracao, AnIncompleteSignatureIsNotWritten)
{
    QByteArray documento = AmostrasCFe::amostra(u"cfe-autorizado.xml"_s);
    const qsizetype inicio = documento.indexOf("<X509Certificate>");
    // 18 is the length of </X509Certificate>, so the cut removes the whole certificate element
    // from its opening tag to its closing tag.
    const qsizetype fim = documento.indexOf("</X509Certificate>") + 18;
    documento.remove(inicio, fim - inicio);
    // Without the certificate, no Signature element is written at all.
    EXPECT_FALSE(leArvore(regenera(documento)).existe(u"Signature"_s));
}

} // namespace
