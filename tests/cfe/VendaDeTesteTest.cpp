/*
 * Checks that VendaDeTeste::preenche fills a CFe model with the fixed test sale and with the taxes
 * of the regime it is given. Each case first sets the model up as the configuration would, then
 * fills it, generates the XML and parses it back into a tree. It then compares the tree's values
 * against two lists: the fields common to every regime and the fields of that case's regime. A
 * second test shows that filling discards whatever sale the model held before.
 */
#include "sat/cfe/VendaDeTeste.h"

#include "AmostrasCFe.h"
#include "ArvoreXml.h"
#include "LeiauteCFe.h"
#include "sat/cfe/CFe.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

struct Campo {
    QString caminho;
    QString valor;
};

// Prefix shared by every tax path, joined to the rest with QString's operator+.
const QString kImposto = u"infCFe/det/imposto/"_s;

// Every field of the test sale as it must reach the device, whatever the regime.
const std::vector<Campo> kCamposComuns = {
    {u"infCFe/ide/CNPJ"_s, AmostrasCFe::kCnpjSoftwareHouse},
    {u"infCFe/ide/signAC"_s, AmostrasCFe::kAssinaturaDaConfiguracao},
    {u"infCFe/ide/numeroCaixa"_s, u"001"_s},
    {u"infCFe/emit/CNPJ"_s, AmostrasCFe::kCnpjEstabelecimento},
    {u"infCFe/emit/IE"_s, AmostrasCFe::kIeEstabelecimento},
    {u"infCFe/emit/indRatISSQN"_s, u"N"_s},
    {u"infCFe/dest/CNPJ"_s, u"05481336000137"_s},
    {u"infCFe/dest/xNome"_s, u"CONTADOR - CUPOM DE TESTE, NAO ESCRITURAR"_s},
    {u"infCFe/entrega/xLgr"_s, u"logradouro"_s},
    {u"infCFe/entrega/nro"_s, u"112233"_s},
    {u"infCFe/entrega/xCpl"_s, u"complemento"_s},
    {u"infCFe/entrega/xBairro"_s, u"bairro"_s},
    {u"infCFe/entrega/xMun"_s, u"municipio"_s},
    {u"infCFe/entrega/UF"_s, u"RJ"_s},
    {u"infCFe/det/prod/cProd"_s, u"TESTE001"_s},
    {u"infCFe/det/prod/cEAN"_s, u"6291041500213"_s},
    {u"infCFe/det/prod/xProd"_s, u"CONTADOR ESSE E UM CUPOM DE TESTE 001"_s},
    {u"infCFe/det/prod/NCM"_s, u"99"_s},
    {u"infCFe/det/prod/CFOP"_s, u"5001"_s},
    {u"infCFe/det/prod/uCom"_s, u"UN"_s},
    {u"infCFe/det/prod/qCom"_s, u"1.0000"_s},
    {u"infCFe/det/prod/vUnCom"_s, u"654.32"_s},
    {u"infCFe/det/prod/indRegra"_s, u"A"_s},
    {u"infCFe/det/prod/vDesc"_s, u"<ausente>"_s},
    {u"infCFe/det/prod/vOutro"_s, u"<ausente>"_s},
    {kImposto + u"vItem12741"_s, u"78.52"_s},
    {u"infCFe/det/infAdProd"_s,
     u"Informacoes adicionais - ISSO E UM CUPOM DE TESTE, NAO ESCRITURAR"_s},
    {u"infCFe/total/DescAcrEntr"_s, u"<ausente>"_s},
    {u"infCFe/total/vCFeLei12741"_s, u"78.52"_s},
    {u"infCFe/pgto/MP/cMP"_s, u"01"_s},
    {u"infCFe/pgto/MP/vMP"_s, u"2000.00"_s},
    {u"infCFe/infAdic/infCpl"_s, u"CONTADOR ISSO E UM CUPOM DE TESTE, NAO ESCRITURAR"_s}};

// One parameter case: nome labels the case, regime goes both to the configuration set-up and to
// preenche, and campos holds the fields that differ between regimes.
struct Regime {
    const char* nome;
    TRegTrib regime;
    std::vector<Campo> campos;
};

// Lets gtest print a parameter by its name in failure messages instead of dumping its bytes.
void PrintTo(const Regime& caso, std::ostream* saida)
{
    *saida << caso.nome;
}

class VendaDeTesteRegime : public testing::TestWithParam<Regime>
{
};

TEST_P(VendaDeTesteRegime, CarriesTheFixedValuesAndTheRegimesTaxes)
{
    TCFe cfe;
    // Configuration comes first so that preenche fills in over a model already holding the
    // establishment's data.
    AmostrasCFe::inicializaComoNaConfiguracao(cfe, GetParam().regime);
    VendaDeTeste::preenche(cfe, GetParam().regime);

    ASSERT_EQ(cfe.Det.size(), 1u);
    // The model keeps the unrounded 78.5184, while the XML carries it at two decimals as 78.52.
    EXPECT_DOUBLE_EQ(cfe.Det.front().imposto.vItem12741, 78.5184);
    EXPECT_DOUBLE_EQ(cfe.Total.vCFeLei12741, 78.5184);
    const QByteArray gerado = cfe.GerarXml();
    // After GerarXml the model must hand back the very bytes it produced.
    EXPECT_EQ(cfe.XmlText(), gerado);
    const NoXml documento = leArvore(gerado);
    // An empty fault list means the generated sale passes the layout check with clean texts.
    EXPECT_EQ(LeiauteCFe::confereVenda(documento, LeiauteCFe::Textos::Limpos), QStringList());
    EXPECT_EQ(documento.busca(u"infCFe"_s)->atributos.value(u"versaoDadosEnt"_s), u"0.07"_s);
    // Walks the common list first and the regime's list after, through pointers so neither vector
    // is copied; the streamed path names the field that failed.
    for (const auto* campos : {&kCamposComuns, &GetParam().campos}) {
        for (const Campo& campo : *campos)
            EXPECT_EQ(documento.valor(campo.caminho), campo.valor) << campo.caminho.toStdString();
    }
}

// The lambda names each generated test after the case, for example ".../normal" and
// ".../simples_nacional".
INSTANTIATE_TEST_SUITE_P(
    Casos, VendaDeTesteRegime,
    testing::Values(Regime{"normal",
                           TRegTrib::RTRegimeNormal,
                           {{kImposto + u"ICMS/ICMS00/Orig"_s, u"0"_s},
                            {kImposto + u"ICMS/ICMS00/CST"_s, u"00"_s},
                            {kImposto + u"ICMS/ICMS00/pICMS"_s, u"12.00"_s},
                            {kImposto + u"PIS/PISAliq/CST"_s, u"01"_s},
                            {kImposto + u"PIS/PISAliq/vBC"_s, u"654.32"_s},
                            {kImposto + u"PIS/PISAliq/pPIS"_s, u"0.0600"_s},
                            {kImposto + u"COFINS/COFINSAliq/CST"_s, u"01"_s},
                            {kImposto + u"COFINS/COFINSAliq/vBC"_s, u"654.32"_s},
                            {kImposto + u"COFINS/COFINSAliq/pCOFINS"_s, u"0.0400"_s},
                            {kImposto + u"ICMS/ICMSSN102"_s, u"<ausente>"_s}}},
                    Regime{"simples_nacional",
                           TRegTrib::RTSimplesNacional,
                           {{kImposto + u"ICMS/ICMSSN102/Orig"_s, u"0"_s},
                            {kImposto + u"ICMS/ICMSSN102/CSOSN"_s, u"102"_s},
                            {kImposto + u"PIS/PISSN/CST"_s, u"49"_s},
                            {kImposto + u"COFINS/COFINSSN/CST"_s, u"49"_s},
                            {kImposto + u"ICMS/ICMS00"_s, u"<ausente>"_s},
                            {kImposto + u"PIS/PISAliq"_s, u"<ausente>"_s}}}),
    [](const testing::TestParamInfo<Regime>& info) { return std::string(info.param.nome); });

// A model that still holds a sale ends up with the test sale alone.
TEST(VendaDeTeste, ReplacesAnyEarlierBody)
{
    // Loading a three-item sale over the configured model gives preenche a populated body to
    // replace.
    TCFe cfe;
    AmostrasCFe::inicializaComoNaConfiguracao(cfe);
    cfe.LoadFromXml(AmostrasCFe::vendaComItens(3));
    VendaDeTeste::preenche(cfe, TRegTrib::RTSimplesNacional);
    ASSERT_EQ(cfe.Det.size(), 1u);
    // The single remaining item is renumbered from 1, and the till number "001" is held as the
    // integer 1.
    EXPECT_EQ(cfe.Det.front().nItem, 1);
    EXPECT_EQ(cfe.Pagto.MP.size(), 1u);
    EXPECT_EQ(cfe.ide.numeroCaixa, 1);
}

} // namespace
