/*
 * Tests that LoadFromXml turns away broken or out-of-layout documents with an EVorantis whose
 * message tells the operator where the problem is, and that a rejected load leaves the earlier
 * model as it was. Each rejected case builds its bytes from a sample edited with trocado. It lists
 * message fragments such as the element path with item positions, the bad value in quotes, and the
 * expected format. The acceptance tests cover the 500-item limit, nesting up to the depth limit,
 * and entities, CDATA, comments and unknown elements. Their generated XML is checked with
 * LeiauteCFe::confereVenda.
 */
#include "AmostrasCFe.h"
#include "ArvoreXml.h"
#include "LeiauteCFe.h"
#include "common/CodePage.h"
#include "common/Erro.h"
#include "sat/cfe/CFe.h"

#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

// Fails the test when the pattern is missing, so a case cannot pass just because its edit never
// happened. Replaces every occurrence in a copy.
QByteArray trocado(QByteArray documento, const QByteArray& de, const QByteArray& para)
{
    EXPECT_TRUE(documento.contains(de)) << de.constData();
    return documento.replace(de, para);
}

QByteArray teste(const QByteArray& de, const QByteArray& para)
{
    return trocado(AmostrasCFe::amostra(u"cfe-teste.xml"_s), de, para);
}

QByteArray autorizado(const QByteArray& de, const QByteArray& para)
{
    return trocado(AmostrasCFe::amostra(u"cfe-autorizado.xml"_s), de, para);
}

// The authorised sample with this many groups nested inside its signature, as a hostile or broken
// document could hold them (100,000 of them are 2.5 MB).
QByteArray assinaturaAninhada(const char* grupo, int niveis)
{
    // Example: grupo "X509Data" and niveis 2 put "<X509Data><X509Data></X509Data></X509Data>"
    // right before SignatureValue.
    const QByteArray abre = QByteArray("<") + grupo + ">";
    const QByteArray fecha = QByteArray("</") + grupo + ">";
    return autorizado("<SignatureValue>",
                      abre.repeated(niveis) + fecha.repeated(niveis) + "<SignatureValue>");
}

// trechos holds fragments, and each one must appear somewhere in the error message.
struct EntradaInvalida {
    const char* nome;
    std::function<QByteArray()> documento;
    QStringList trechos;
};

void PrintTo(const EntradaInvalida& caso, std::ostream* saida)
{
    *saida << caso.nome;
}

class CFeEntradaInvalida : public testing::TestWithParam<EntradaInvalida>
{
};

// Only EVorantis may leave the model; anything else fails the test as an unexpected exception.
TEST_P(CFeEntradaInvalida, FailsWithAMessageForTheOperatorAndKeepsTheModel)
{
    // A valid sale is loaded first, so the checks after the catch can show that the failed load
    // did not touch it.
    TCFe cfe;
    AmostrasCFe::inicializaComoNaConfiguracao(cfe);
    const QByteArray anterior = AmostrasCFe::amostra(u"cfe.xml"_s);
    cfe.LoadFromXml(anterior);
    const QByteArray entrada = GetParam().documento();
    try {
        cfe.LoadFromXml(entrada);
        // ADD_FAILURE does not stop the test, so the model checks below still run when a document
        // is wrongly accepted.
        ADD_FAILURE() << "the document was accepted";
    } catch (const EVorantis& e) {
        // Each fragment is checked on its own, so a failure names the exact fragment missing from
        // the message.
        for (const QString& trecho : GetParam().trechos)
            EXPECT_TRUE(e.mensagem().contains(trecho)) << "message: " << e.mensagem().toStdString()
                                                       << "\nmissing: " << trecho.toStdString();
    }
    // The previous bytes, items and caixa must all still be there. Parsing has to fail before any
    // part of the model is replaced.
    EXPECT_EQ(cfe.XmlText(), anterior);
    ASSERT_EQ(cfe.Det.size(), 1u);
    EXPECT_EQ(cfe.Det.front().prod.cProd, u"7894321722016"_s);
    EXPECT_EQ(cfe.ide.numeroCaixa, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CFeEntradaInvalida,
    testing::Values(
        EntradaInvalida{"vazio", [] { return QByteArray(); }, {u"vazio"_s}},
        EntradaInvalida{"so_brancos", [] { return QByteArray(" \r\n\t"); }, {u"vazio"_s}},
        EntradaInvalida{"texto_que_nao_e_xml",
                        [] { return CodePage::paraCp1252(u"venda não é XML"_s); },
                        {u"não é um XML válido"_s, u"linha 1"_s}},
        EntradaInvalida{"json",
                        [] { return QByteArray(R"({"CFe": {"infCFe": 1}})"); },
                        {u"não é um XML válido"_s}},
        EntradaInvalida{"truncado",
                        [] { return AmostrasCFe::amostra(u"cfe.xml"_s).left(700); },
                        {u"incompleto"_s, u"CFe/infCFe/det"_s}},
        EntradaInvalida{"outra_raiz",
                        [] { return QByteArray("<NFe><infNFe/></NFe>"); },
                        {u"<NFe>"_s, u"<CFe>"_s}},
        EntradaInvalida{"cancelamento_no_lugar_da_venda",
                        [] { return AmostrasCFe::amostra(u"cfecanc.xml"_s); },
                        {u"<CFeCanc>"_s, u"<CFe>"_s}},
        EntradaInvalida{
            "sem_infCFe", [] { return QByteArray("<CFe><ide/></CFe>"); }, {u"<infCFe>"_s}},
        EntradaInvalida{"mais_de_500_itens",
                        [] { return AmostrasCFe::vendaComItens(501); },
                        {u"mais de 500 itens"_s}},
        EntradaInvalida{"caractere_de_controle",
                        [] { return teste("MiniPc Tanca", "MiniPc\x01Tanca"); },
                        {u"caractere de controle (código 1)"_s, u"linha 1"_s}},
        EntradaInvalida{"caractere_nulo",
                        [] { return teste("MiniPc Tanca", QByteArray("Mini\0Pc", 7)); },
                        {u"caractere de controle (código 0)"_s}},
        EntradaInvalida{"e_comercial_solto",
                        [] { return teste("MiniPc Tanca", "MiniPc & Tanca"); },
                        {u"não é um XML válido"_s, u"CFe/infCFe/det[1]/prod/xProd"_s}},
        EntradaInvalida{"entidade_desconhecida",
                        [] { return teste("MiniPc Tanca", "MiniPc&nbsp;Tanca"); },
                        {u"não é um XML válido"_s}},
        EntradaInvalida{"aspas_no_atributo",
                        [] { return teste("<det nItem=\"1\">", "<det nItem=\"1\"\">"); },
                        {u"não é um XML válido"_s}},
        EntradaInvalida{"segunda_raiz",
                        [] { return AmostrasCFe::amostra(u"cfe-teste.xml"_s) + "<CFe/>"; },
                        {u"não é um XML válido"_s, u"depois do elemento raiz"_s}},
        EntradaInvalida{"quantidade_com_virgula",
                        [] { return teste("<qCom>1.0000</qCom>", "<qCom>1,5000</qCom>"); },
                        {u"CFe/infCFe/det[1]/prod/qCom"_s, u"\"1,5000\""_s, u"ponto decimal"_s}},
        EntradaInvalida{"preco_com_letras",
                        [] { return teste("<vUnCom>654.320</vUnCom>", "<vUnCom>R$ 5</vUnCom>"); },
                        {u"CFe/infCFe/det[1]/prod/vUnCom"_s, u"\"R$ 5\""_s}},
        EntradaInvalida{"valor_com_expoente",
                        [] { return teste("<vMP>2000.00</vMP>", "<vMP>2e3</vMP>"); },
                        {u"CFe/infCFe/pgto/MP/vMP"_s, u"\"2e3\""_s}},
        EntradaInvalida{
            "caixa_com_letra",
            [] { return teste("<numeroCaixa>099</numeroCaixa>", "<numeroCaixa>A1</numeroCaixa>"); },
            {u"CFe/infCFe/ide/numeroCaixa"_s, u"\"A1\""_s, u"inteiro"_s}},
        EntradaInvalida{
            "data_com_tracos",
            [] { return autorizado("<dEmi>20150718</dEmi>", "<dEmi>2015-07-18</dEmi>"); },
            {u"CFe/infCFe/ide/dEmi"_s, u"AAAAMMDD"_s}},
        EntradaInvalida{"hora_impossivel",
                        [] { return autorizado("<hEmi>154423</hEmi>", "<hEmi>256000</hEmi>"); },
                        {u"CFe/infCFe/ide/hEmi"_s, u"HHMMSS"_s}},
        EntradaInvalida{"numero_do_item",
                        [] {
                            // The bad nItem is reported by position, det[3], because the attribute
                            // itself cannot be read.
                            return trocado(AmostrasCFe::vendaComItens(3), "<det nItem=\"3\">",
                                           "<det nItem=\"x\">");
                        },
                        {u"CFe/infCFe/det[3]"_s, u"\"x\""_s}},
        EntradaInvalida{"regra_de_calculo",
                        [] { return teste("<indRegra>A</indRegra>", "<indRegra>X</indRegra>"); },
                        {u"CFe/infCFe/det[1]/prod/indRegra"_s, u"A, T"_s}},
        EntradaInvalida{
            "rateio_do_issqn",
            [] { return teste("<indRatISSQN>N</indRatISSQN>", "<indRatISSQN>Z</indRatISSQN>"); },
            {u"CFe/infCFe/emit/indRatISSQN"_s, u"S, N"_s}},
        EntradaInvalida{"regime_do_issqn",
                        [] {
                            return teste("<cRegTribISSQN>1</cRegTribISSQN>",
                                         "<cRegTribISSQN>9</cRegTribISSQN>");
                        },
                        {u"CFe/infCFe/emit/cRegTribISSQN"_s, u"\"9\""_s}},
        EntradaInvalida{"assinatura_aninhada_sem_fim",
                        [] { return assinaturaAninhada("SignedInfo", 100000); },
                        {u"aninhados demais"_s}},
        EntradaInvalida{"chave_aninhada_sem_fim",
                        [] { return assinaturaAninhada("KeyInfo", 100000); },
                        {u"aninhados demais"_s}},
        EntradaInvalida{"aninhamento_logo_acima_do_limite",
                        [] { return assinaturaAninhada("X509Data", 31); },
                        {u"aninhados demais"_s, u"32 níveis"_s}},
        EntradaInvalida{"versao_do_software_fora_do_campo",
                        [] { return autorizado("versaoSB=\"010000\"", "versaoSB=\"9999999999\""); },
                        {u"CFe/infCFe"_s, u"\"9999999999\""_s}},
        EntradaInvalida{"versao_do_software_negativa",
                        [] { return autorizado("versaoSB=\"010000\"", "versaoSB=\"-1\""); },
                        {u"CFe/infCFe"_s, u"\"-1\""_s}},
        EntradaInvalida{"versao_do_software_nan",
                        [] { return autorizado("versaoSB=\"010000\"", "versaoSB=\"nan\""); },
                        {u"CFe/infCFe"_s, u"\"nan\""_s}},
        EntradaInvalida{"elemento_dentro_de_valor",
                        [] { return teste("<qCom>1.0000</qCom>", "<qCom><v>1</v></qCom>"); },
                        {u"CFe/infCFe/det[1]/prod/qCom"_s, u"só texto"_s}}),
    [](const testing::TestParamInfo<EntradaInvalida>& info) {
        return std::string(info.param.nome);
    });

// Exactly kMaximoDeItens (500) is accepted. The last item keeps nItem 500, no det[501] is
// generated, and the layout check finds no problems.
TEST(CFeEntradaAceita, FiveHundredItemsAreTheMost)
{
    TCFe cfe;
    AmostrasCFe::inicializaComoNaConfiguracao(cfe);
    cfe.LoadFromXml(AmostrasCFe::vendaComItens(TCFe::kMaximoDeItens));
    ASSERT_EQ(cfe.Det.size(), 500u);
    EXPECT_EQ(cfe.Det.back().nItem, 500);
    const NoXml gerado = leArvore(cfe.GerarXml());
    EXPECT_EQ(gerado.busca(u"infCFe/det[500]"_s)->atributos.value(u"nItem"_s), u"500"_s);
    EXPECT_FALSE(gerado.existe(u"infCFe/det[501]"_s));
    EXPECT_EQ(LeiauteCFe::confereVenda(gerado, LeiauteCFe::Textos::Limpos), QStringList());
}

// xProd is the whole xProd element, written as raw bytes, that replaces the sample's one.
struct EntradaAceita {
    const char* nome;
    QByteArray xProd;
    QString lido;
    QString enviado;
};

void PrintTo(const EntradaAceita& caso, std::ostream* saida)
{
    *saida << caso.nome;
}

class CFeEntradaAceita : public testing::TestWithParam<EntradaAceita>
{
};

// Thirty nested groups before SignatureValue stay within the limit, and the signature value after
// them is still read.
TEST(CFeEntradaAceita, NestingUpToThirtyTwoLevelsReads)
{
    TCFe cfe;
    AmostrasCFe::inicializaComoNaConfiguracao(cfe);
    cfe.LoadFromXml(assinaturaAninhada("X509Data", 30));
    EXPECT_FALSE(cfe.Signature.SignatureValue.isEmpty());
}

TEST_P(CFeEntradaAceita, ReadsWhatXmlAllows)
{
    TCFe cfe;
    AmostrasCFe::inicializaComoNaConfiguracao(cfe);
    cfe.LoadFromXml(teste("<xProd>MiniPc Tanca</xProd>", GetParam().xProd));
    EXPECT_EQ(cfe.Det.at(0).prod.xProd, GetParam().lido);
    const QByteArray gerado = cfe.GerarXml();
    EXPECT_EQ(leArvore(gerado).valor(u"infCFe/det/prod/xProd"_s), GetParam().enviado);
    // An empty list from confereVenda means the generated sale has no layout problems.
    EXPECT_EQ(LeiauteCFe::confereVenda(leArvore(gerado), LeiauteCFe::Textos::Limpos),
              QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CFeEntradaAceita,
    testing::Values(
        EntradaAceita{"entidades", "<xProd>A &amp; B &quot;C&quot; &apos;D&apos; &lt;E&gt;</xProd>",
                      u"A & B \"C\" 'D' <E>"_s, u"A & B \"C\" 'D' <E>"_s},
        EntradaAceita{"aspas_sem_escape", "<xProd>Tela 21\" e 'HD'</xProd>", u"Tela 21\" e 'HD'"_s,
                      u"Tela 21\" e 'HD'"_s},
        EntradaAceita{"referencia_numerica", "<xProd>Ma&#231;&#xE3;</xProd>", u"Maçã"_s, u"Maca"_s},
        EntradaAceita{"cdata", "<xProd><![CDATA[A & <B>]]></xProd>", u"A & <B>"_s, u"A & <B>"_s},
        EntradaAceita{"comentario_e_campo_desconhecido",
                      "<!-- codigo de barras --><cBarra>789</cBarra><xProd>Caneta</xProd>",
                      u"Caneta"_s, u"Caneta"_s},
        EntradaAceita{"fora_do_cp1252_em_utf8", "<xProd>\xE2\x84\xA6 ohm</xProd>", u"\u2126 ohm"_s,
                      u"? ohm"_s}),
    [](const testing::TestParamInfo<EntradaAceita>& info) { return std::string(info.param.nome); });

} // namespace
