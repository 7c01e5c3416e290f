/*
 * Tests that TCFe::LoadFromXml fills the sale model from a CFe document and that GerarXml writes
 * the model back out. Each test takes a sample from AmostrasCFe as raw bytes and often patches it
 * with QByteArray::replace or trocado before loading. It then checks model fields, and checks
 * generated paths after parsing the output with leArvore. The parameterised suites first set the
 * model up with inicializaComoNaConfiguracao, to see which set-up values survive a load. They also
 * check how the declared and real text encodings affect what is read and what is sent, where
 * accents are dropped and letters outside CP1252 become "?".
 */
#include "AmostrasCFe.h"
#include "ArvoreXml.h"
#include "common/CodePage.h"
#include "sat/cfe/CFe.h"

#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

TEST(CFeLeitura, ReadsEveryGroupOfAnAuthorisedSale)
{
    const QByteArray documento = AmostrasCFe::amostra(u"cfe-autorizado.xml"_s);
    TCFe cfe;
    cfe.LoadFromXml(documento);

    EXPECT_EQ(cfe.XmlText(), documento);
    EXPECT_EQ(cfe.Chave(), u"35150708723218000186599000040190000215133408"_s);
    EXPECT_EQ(cfe.infCFe.ID, cfe.Chave());
    EXPECT_DOUBLE_EQ(cfe.infCFe.versao, 0.06);
    EXPECT_DOUBLE_EQ(cfe.infCFe.versaoDadosEnt, 0.06);
    EXPECT_EQ(cfe.infCFe.versaoSB, 10000);
    // dEmi in this sample is 20150718, read in AAAAMMDD form.
    EXPECT_EQ(cfe.DataEmissao(), QDate(2015, 7, 18));

    const Tide& ide = cfe.ide;
    EXPECT_EQ(ide.cUF, 35);
    EXPECT_EQ(ide.cNF, 513340);
    EXPECT_EQ(ide.mod, 59);
    EXPECT_EQ(ide.nserieSAT, 900004019);
    EXPECT_EQ(ide.nCFe, 21);
    // hEmi "154423" becomes 15:44:23.
    EXPECT_EQ(ide.hEmi, QTime(15, 44, 23));
    EXPECT_EQ(ide.cDV, 8);
    EXPECT_EQ(ide.tpAmb, 2);
    EXPECT_EQ(ide.CNPJ, u"16716114000172"_s);
    EXPECT_EQ(ide.signAC, u"SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT"_s);
    // Only the length and a prefix of the long QR-code signature are compared, so the test does
    // not repeat the whole value.
    EXPECT_EQ(ide.assinaturaQRCODE.size(), 344);
    EXPECT_TRUE(ide.assinaturaQRCODE.startsWith(u"Z5nVOlWceotpRwFEPDETl/"_s));
    // The authorised sample has caixa 2. The cfe-teste sample has "099", which later cases expect
    // read as 99.
    EXPECT_EQ(ide.numeroCaixa, 2);

    const Temit& emitente = cfe.Emit;
    EXPECT_EQ(emitente.CNPJ, u"08723218000186"_s);
    EXPECT_EQ(emitente.xNome, u"TANCA INFORMATICA EIRELI"_s);
    EXPECT_EQ(emitente.xFant, u"TANCA"_s);
    EXPECT_EQ(emitente.enderEmit.xLgr, u"RUA ENGENHEIRO JORGE OLIVA"_s);
    EXPECT_EQ(emitente.enderEmit.nro, u"73"_s);
    EXPECT_EQ(emitente.enderEmit.xBairro, u"VILA MASCOTE"_s);
    EXPECT_EQ(emitente.enderEmit.xMun, u"SAO PAULO"_s);
    EXPECT_EQ(emitente.enderEmit.CEP, u"04362060"_s);
    EXPECT_EQ(emitente.IE, u"149626224113"_s);
    EXPECT_EQ(emitente.IM, u"123123"_s);
    EXPECT_EQ(emitente.cRegTrib, TRegTrib::RTRegimeNormal);
    EXPECT_EQ(emitente.cRegTribISSQN, TRegTribISSQN::RTISSSociedadeProfissionais);
    EXPECT_EQ(emitente.indRatISSQN, TindRatISSQN::irNao);

    // The sample's dest element is written as an empty "<dest/>", which leaves CNPJCPF empty.
    EXPECT_TRUE(cfe.dest.CNPJCPF.isEmpty());
    // ASSERT stops the test here, so front() below never runs on an empty list.
    ASSERT_EQ(cfe.Det.size(), 1u);
    const TDet& item = cfe.Det.front();
    EXPECT_EQ(item.nItem, 1);
    EXPECT_EQ(item.prod.cProd, u"7894321722016"_s);
    EXPECT_DOUBLE_EQ(item.prod.qCom, 1.0);
    EXPECT_DOUBLE_EQ(item.prod.vUnCom, 2.0);
    EXPECT_DOUBLE_EQ(item.prod.vProd, 2.0);
    EXPECT_DOUBLE_EQ(item.prod.vItem, 2.0);
    EXPECT_EQ(item.prod.indRegra, TindRegra::irArredondamento);
    // The group comes from the element name ICMSSN102, while CSOSN keeps its own value of 500.
    EXPECT_EQ(item.imposto.ICMS.grupo, TGrupoICMS::ICMSSN102);
    EXPECT_EQ(item.imposto.ICMS.CSOSN, 500);
    EXPECT_EQ(item.imposto.PIS.grupo, TGrupoContribuicao::SN);
    EXPECT_EQ(item.imposto.PIS.CST, 49);
    EXPECT_EQ(item.imposto.COFINS.grupo, TGrupoContribuicao::SN);
    EXPECT_EQ(item.imposto.COFINS.CST, 49);

    EXPECT_DOUBLE_EQ(cfe.Total.ICMSTot.vProd, 2.0);
    EXPECT_DOUBLE_EQ(cfe.Total.vCFe, 2.0);
    ASSERT_EQ(cfe.Pagto.MP.size(), 1u);
    EXPECT_EQ(cfe.Pagto.MP.front().cMP, 1);
    EXPECT_DOUBLE_EQ(cfe.Pagto.MP.front().vMP, 2.0);
    EXPECT_DOUBLE_EQ(cfe.Pagto.vTroco, 0.0);
    EXPECT_TRUE(cfe.InfAdic.infCpl.startsWith(u"Valores aproximados dos tributos:\nFed"_s));
    ASSERT_EQ(cfe.InfAdic.obsFisco.size(), 1u);
    EXPECT_EQ(cfe.InfAdic.obsFisco.front().xCampo, u"xCampo1"_s);
    EXPECT_EQ(cfe.InfAdic.obsFisco.front().xTexto, u"xTexto1"_s);

    EXPECT_EQ(cfe.Signature.URI, u"#CFe35150708723218000186599000040190000215133408"_s);
    EXPECT_EQ(cfe.Signature.DigestValue, u"ZqVDFXd/eo4uGGpBbIHJQQ8ZcNN7k5eaZSE0xibgB1Y="_s);
    EXPECT_TRUE(cfe.Signature.SignatureValue.startsWith(u"Bzpj/R9J5qX+"_s));
    EXPECT_TRUE(cfe.Signature.X509Certificate.startsWith(u"MIIGsDCCBJig"_s));
    EXPECT_TRUE(cfe.Signature.completa());
}

// The groups a sample does not carry, in a document as a device would write it.
TEST(CFeLeitura, ReadsTheOtherTaxGroupsDeliveryAndTotals)
{
    // QByteArray::replace does nothing when the text is absent. Each pattern below must match the
    // sample's line breaks and indentation exactly, or its group quietly stays out and the checks
    // fail further down.
    QByteArray documento = AmostrasCFe::amostra(u"cfe-autorizado.xml"_s);
    documento.replace("<dest/>", "<dest><CPF>12345678909</CPF><xNome>Fulano</xNome></dest>"
                                 "<entrega><xLgr>Rua Um</xLgr><nro>5</nro><xCpl>fundos</xCpl>"
                                 "<xBairro>Centro</xBairro><xMun>Rio</xMun><UF>RJ</UF></entrega>");
    documento.replace("<ICMSSN102>\n            <Orig>0</Orig>\n            <CSOSN>500</CSOSN>\n"
                      "          </ICMSSN102>",
                      "<ICMSSN900><Orig>2</Orig><CSOSN>900</CSOSN><pICMS>4.50</pICMS>"
                      "<vICMS>0.09</vICMS></ICMSSN900>");
    // The replacement closes PIS itself and adds PISST after it, because PISST sits beside PIS
    // rather than inside it.
    documento.replace("<PISSN>\n            <CST>49</CST>\n          </PISSN>\n        </PIS>",
                      "<PISOutr><CST>99</CST><qBCProd>2.0000</qBCProd><vAliqProd>0.1000"
                      "</vAliqProd><vPIS>0.20</vPIS></PISOutr></PIS><PISST><vBC>2.00</vBC>"
                      "<pPIS>0.0165</pPIS><vPIS>0.03</vPIS></PISST>");
    documento.replace("<COFINSSN>\n            <CST>49</CST>\n          </COFINSSN>",
                      "<COFINSAliq><CST>01</CST><vBC>2.00</vBC><pCOFINS>0.0760</pCOFINS>"
                      "<vCOFINS>0.15</vCOFINS></COFINSAliq>");
    documento.replace("<vRatAcr>0.00</vRatAcr>",
                      "<vRatAcr>0.00</vRatAcr><obsFiscoDet xCampoDet=\"Cod\"><xTextoDet>7"
                      "</xTextoDet></obsFiscoDet>");
    documento.replace("<vCFe>2.00</vCFe>",
                      "<vCFe>2.00</vCFe><DescAcrEntr><vAcresSubtot>0.50</vAcresSubtot>"
                      "</DescAcrEntr><vCFeLei12741>0.31</vCFeLei12741>");
    // cAdmC "015" is read as the integer 15, and the generator pads it back to "015".
    documento.replace("<vMP>2.00</vMP>", "<vMP>2.00</vMP><cAdmC>015</cAdmC>");
    TCFe cfe;
    cfe.LoadFromXml(documento);

    EXPECT_EQ(cfe.dest.CNPJCPF, u"12345678909"_s);
    EXPECT_EQ(cfe.dest.xNome, u"Fulano"_s);
    EXPECT_EQ(cfe.entrega.xCpl, u"fundos"_s);
    EXPECT_EQ(cfe.entrega.UF, u"RJ"_s);
    const TImposto& imposto = cfe.Det.at(0).imposto;
    EXPECT_EQ(imposto.ICMS.grupo, TGrupoICMS::ICMSSN900);
    EXPECT_EQ(imposto.ICMS.Orig, 2);
    EXPECT_DOUBLE_EQ(imposto.ICMS.pICMS, 4.5);
    EXPECT_DOUBLE_EQ(imposto.ICMS.vICMS, 0.09);
    EXPECT_EQ(imposto.PIS.grupo, TGrupoContribuicao::Outr);
    EXPECT_DOUBLE_EQ(imposto.PIS.qBCProd, 2.0);
    EXPECT_DOUBLE_EQ(imposto.PIS.vAliqProd, 0.1);
    EXPECT_DOUBLE_EQ(imposto.PIS.vPIS, 0.2);
    ASSERT_TRUE(imposto.PISST.has_value());
    EXPECT_DOUBLE_EQ(imposto.PISST->pPIS, 0.0165);
    // Only PISST was added, so COFINSST stays an empty optional.
    EXPECT_FALSE(imposto.COFINSST.has_value());
    EXPECT_EQ(imposto.COFINS.grupo, TGrupoContribuicao::Aliq);
    EXPECT_DOUBLE_EQ(imposto.COFINS.pCOFINS, 0.076);
    EXPECT_DOUBLE_EQ(imposto.COFINS.vCOFINS, 0.15);
    ASSERT_EQ(cfe.Det.at(0).prod.obsFiscoDet.size(), 1u);
    EXPECT_EQ(cfe.Det.at(0).prod.obsFiscoDet.at(0).xCampoDet, u"Cod"_s);
    EXPECT_EQ(cfe.Det.at(0).prod.obsFiscoDet.at(0).xTextoDet, u"7"_s);
    EXPECT_DOUBLE_EQ(cfe.Total.DescAcrEntr.vAcresSubtot, 0.5);
    EXPECT_DOUBLE_EQ(cfe.Total.vCFeLei12741, 0.31);
    EXPECT_EQ(cfe.Pagto.MP.at(0).cAdmC, 15);

    // Round trip: the generated bytes are parsed again, and paths are given from infCFe down.
    const NoXml gerado = leArvore(cfe.GerarXml());
    EXPECT_EQ(gerado.valor(u"infCFe/dest/CPF"_s), u"12345678909"_s);
    // Decimal fields come out with their layout's fixed decimals: "0.1000" for vAliqProd, "0.0165"
    // for pPIS and "0.50" for vAcresSubtot.
    EXPECT_EQ(gerado.valor(u"infCFe/det/imposto/PIS/PISOutr/vAliqProd"_s), u"0.1000"_s);
    EXPECT_EQ(gerado.valor(u"infCFe/det/imposto/PISST/pPIS"_s), u"0.0165"_s);
    EXPECT_EQ(gerado.valor(u"infCFe/det/prod/obsFiscoDet/xTextoDet"_s), u"7"_s);
    EXPECT_EQ(gerado.valor(u"infCFe/total/DescAcrEntr/vAcresSubtot"_s), u"0.50"_s);
    EXPECT_EQ(gerado.valor(u"infCFe/pgto/MP/cAdmC"_s), u"015"_s);
    // vICMS is read into the model (0.09 above), but the generated ICMSSN900 group leaves it out.
    EXPECT_FALSE(gerado.existe(u"infCFe/det/imposto/ICMS/ICMSSN900/vICMS"_s));
}

TEST(CFeLeitura, ReadsAnItemTaxedByIssqn)
{
    // Swaps the item's whole ICMS group for an ISSQN group, so the item carries no ICMS at all.
    QByteArray documento = AmostrasCFe::amostra(u"cfe-teste.xml"_s);
    documento.replace("<ICMS><ICMS00><Orig>0</Orig><CST>00</CST><pICMS>12.00</pICMS></ICMS00>"
                      "</ICMS>",
                      "<ISSQN><vDeducISSQN>0.00</vDeducISSQN><vAliq>5.00</vAliq><cMunFG>3550308"
                      "</cMunFG><cListServ>01.01</cListServ><cNatOp>01</cNatOp><indIncFisc>2"
                      "</indIncFisc></ISSQN>");
    TCFe cfe;
    cfe.LoadFromXml(documento);
    const TImposto& imposto = cfe.Det.at(0).imposto;
    // With no ICMS element, the group is Nenhum and GerarXml writes no ICMS element.
    EXPECT_EQ(imposto.ICMS.grupo, TGrupoICMS::Nenhum);
    ASSERT_TRUE(imposto.ISSQN.has_value());
    EXPECT_DOUBLE_EQ(imposto.ISSQN->vAliq, 5.0);
    EXPECT_EQ(imposto.ISSQN->cMunFG, u"3550308"_s);
    // cNatOp "01" is held as 1 and written back as "01".
    EXPECT_EQ(imposto.ISSQN->cNatOp, 1);
    EXPECT_EQ(imposto.ISSQN->indIncFisc, 2);
    const NoXml gerado = leArvore(cfe.GerarXml());
    EXPECT_FALSE(gerado.existe(u"infCFe/det/imposto/ICMS"_s));
    EXPECT_EQ(gerado.valor(u"infCFe/det/imposto/ISSQN/cListServ"_s), u"01.01"_s);
    EXPECT_EQ(gerado.valor(u"infCFe/det/imposto/ISSQN/cNatOp"_s), u"01"_s);
}

// One case of the set-up suite. nome names the test, documento builds the input only when the test
// runs, and confere checks the loaded model.
struct RegraDeLeitura {
    const char* nome;
    std::function<QByteArray()> documento;
    std::function<void(TCFe&)> confere;
};

// Lets gtest print a case by its name instead of dumping its bytes and functions.
void PrintTo(const RegraDeLeitura& regra, std::ostream* saida)
{
    *saida << regra.nome;
}

class CFeLeituraSobreConfiguracao : public testing::TestWithParam<RegraDeLeitura>
{
};

// The model starts from the configuration, and IM and xFant are given values of their own. Each
// case can then tell whether a missing or blank field in the document keeps the earlier value,
// clears it or replaces it.
TEST_P(CFeLeituraSobreConfiguracao, KeepsOrTakesTheSetUpValues)
{
    TCFe cfe;
    AmostrasCFe::inicializaComoNaConfiguracao(cfe);
    cfe.Emit.IM = u"7654321"_s;
    cfe.Emit.xFant = u"LOJA"_s;
    cfe.LoadFromXml(GetParam().documento());
    GetParam().confere(cfe);
}

// Each call returns a fresh copy of the cfe-teste sample, so cases never share edited bytes.
QByteArray teste()
{
    return AmostrasCFe::amostra(u"cfe-teste.xml"_s);
}

// Records a failure when the pattern is missing, so a changed sample cannot silently test the
// unedited document. Every occurrence is replaced, and the copy taken by value leaves the caller's
// bytes untouched.
QByteArray trocado(QByteArray documento, const QByteArray& de, const QByteArray& para)
{
    EXPECT_TRUE(documento.contains(de)) << de.constData();
    return documento.replace(de, para);
}

// Must match the ide group of cfe-teste byte for byte. Replacing it with nothing leaves the
// document with no ide element.
const QByteArray kIdeDoTeste = "<ide><CNPJ>16716114000172</CNPJ><signAC>SGR-SAT SISTEMA DE "
                               "GESTAO E RETAGUARDA DO SAT</signAC><numeroCaixa>099</numeroCaixa>"
                               "</ide>";

INSTANTIATE_TEST_SUITE_P(
    Casos, CFeLeituraSobreConfiguracao,
    testing::Values(
        RegraDeLeitura{"sem_ide_mantem_a_configuracao",
                       [] { return trocado(teste(), kIdeDoTeste, ""); },
                       [](TCFe& cfe) {
                           // With no ide at all, the configured CNPJ, signature and caixa (1)
                           // stay, and mod stays 59.
                           EXPECT_EQ(cfe.ide.CNPJ, AmostrasCFe::kCnpjSoftwareHouse);
                           EXPECT_EQ(cfe.ide.signAC, AmostrasCFe::kAssinaturaDaConfiguracao);
                           EXPECT_EQ(cfe.ide.numeroCaixa, 1);
                           EXPECT_EQ(cfe.ide.mod, 59);
                       }},
        RegraDeLeitura{"ide_sem_signAC_envia_vazio",
                       [] {
                           return trocado(teste(),
                                          "<signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO "
                                          "SAT</signAC>",
                                          "");
                       },
                       [](TCFe& cfe) {
                           // When ide is present, a missing signAC becomes empty instead of the
                           // configured one, and it is sent empty as well.
                           EXPECT_EQ(cfe.ide.signAC, QString());
                           EXPECT_EQ(cfe.ide.CNPJ, u"16716114000172"_s);
                           EXPECT_EQ(cfe.ide.numeroCaixa, 99);
                           EXPECT_EQ(cfe.ide.mod, 59);
                           EXPECT_EQ(leArvore(cfe.GerarXml()).valor(u"infCFe/ide/signAC"_s),
                                     QString());
                       }},
        RegraDeLeitura{"ide_sem_numeroCaixa_fica_zero",
                       [] { return trocado(teste(), "<numeroCaixa>099</numeroCaixa>", ""); },
                       [](TCFe& cfe) {
                           // Likewise, a missing numeroCaixa inside a present ide becomes 0, not
                           // the configured 1.
                           EXPECT_EQ(cfe.ide.numeroCaixa, 0);
                       }},
        RegraDeLeitura{"emit_em_branco_mantem_a_configuracao",
                       [] {
                           // The CNPJ holding only a space, the empty IE and the empty xFant count
                           // as blank, so the configured emitter values stay. IM, absent from this
                           // sample, keeps the value set in the test body.
                           return trocado(teste(),
                                          "<emit><CNPJ>08723218000186</CNPJ><IE>149626224113</IE>",
                                          "<emit><CNPJ> </CNPJ><IE></IE><xFant/>");
                       },
                       [](TCFe& cfe) {
                           EXPECT_EQ(cfe.Emit.CNPJ, AmostrasCFe::kCnpjEstabelecimento);
                           EXPECT_EQ(cfe.Emit.IE, AmostrasCFe::kIeEstabelecimento);
                           EXPECT_EQ(cfe.Emit.IM, u"7654321"_s);
                           EXPECT_EQ(cfe.Emit.xFant, u"LOJA"_s);
                           EXPECT_EQ(cfe.Emit.cRegTribISSQN,
                                     TRegTribISSQN::RTISSMicroempresaMunicipal);
                       }},
        RegraDeLeitura{
            "emit_informado_substitui",
            [] { return trocado(teste(), "<cRegTribISSQN>1</cRegTribISSQN>", "<IM>55</IM>"); },
            [](TCFe& cfe) {
                EXPECT_EQ(cfe.Emit.CNPJ, u"08723218000186"_s);
                EXPECT_EQ(cfe.Emit.IE, u"149626224113"_s);
                EXPECT_EQ(cfe.Emit.IM, u"55"_s);
                EXPECT_EQ(cfe.Emit.cRegTribISSQN, TRegTribISSQN::RTISSNenhum);
                EXPECT_EQ(cfe.Emit.cRegTrib, TRegTrib::RTSimplesNacional);
            }},
        RegraDeLeitura{"sem_versaoDadosEnt_usa_a_do_aparelho",
                       [] { return trocado(teste(), " versaoDadosEnt=\"0.06\"", ""); },
                       [](TCFe& cfe) {
                           // A missing versaoDadosEnt takes the device's version, which the
                           // generator writes as the attribute "0.07".
                           EXPECT_DOUBLE_EQ(cfe.infCFe.versaoDadosEnt,
                                            AmostrasCFe::kVersaoDoAparelho);
                           EXPECT_EQ(leArvore(cfe.GerarXml())
                                         .busca(u"infCFe"_s)
                                         ->atributos.value(u"versaoDadosEnt"_s),
                                     u"0.07"_s);
                       }},
        RegraDeLeitura{
            "versaoDadosEnt_com_virgula",
            [] { return trocado(teste(), "versaoDadosEnt=\"0.06\"", "versaoDadosEnt=\"0,08\""); },
            [](TCFe& cfe) {
                // A comma is accepted as the decimal separator in this attribute. Numeric element
                // values with a comma are rejected instead (see quantidade_com_virgula in the
                // invalid-input suite).
                EXPECT_DOUBLE_EQ(cfe.infCFe.versaoDadosEnt, 0.08);
            }},
        RegraDeLeitura{
            "versaoDadosEnt_que_nao_e_numero",
            [] { return trocado(teste(), "versaoDadosEnt=\"0.06\"", "versaoDadosEnt=\"seis\""); },
            [](TCFe& cfe) {
                // A value that is not a number falls back to the device's version instead of
                // failing the load.
                EXPECT_DOUBLE_EQ(cfe.infCFe.versaoDadosEnt, AmostrasCFe::kVersaoDoAparelho);
            }},
        RegraDeLeitura{"autorizado_limpa_a_configuracao",
                       [] {
                           // An authorised document is taken as complete: the fields it lacks are
                           // cleared (empty IM and xFant, versaoDadosEnt 0.0) instead of keeping
                           // the set-up values. Its own fields, such as the serial number and the
                           // key, are still read.
                           QByteArray doc = AmostrasCFe::amostra(u"cfe-autorizado.xml"_s);
                           doc = trocado(doc, "<IM>123123</IM>", "");
                           doc = trocado(doc, " versaoDadosEnt=\"0.06\"", "");
                           return trocado(doc, "<xFant>TANCA</xFant>", "");
                       },
                       [](TCFe& cfe) {
                           EXPECT_EQ(cfe.Emit.IM, QString());
                           EXPECT_EQ(cfe.Emit.xFant, QString());
                           EXPECT_DOUBLE_EQ(cfe.infCFe.versaoDadosEnt, 0.0);
                           EXPECT_EQ(cfe.ide.nserieSAT, 900004019);
                           EXPECT_EQ(cfe.Chave(),
                                     u"35150708723218000186599000040190000215133408"_s);
                       }},
        RegraDeLeitura{"chave_em_minusculas",
                       [] {
                           // The Id prefix is matched without regard to case, so "cfe" is stripped
                           // like "CFe" and the key stays 44 digits.
                           return trocado(teste(), "<infCFe ",
                                          "<infCFe Id=\"cfe35150708723218000186599000040190000"
                                          "215133408\" ");
                       },
                       [](TCFe& cfe) {
                           EXPECT_EQ(cfe.Chave(),
                                     u"35150708723218000186599000040190000215133408"_s);
                       }}),
    [](const testing::TestParamInfo<RegraDeLeitura>& info) {
        return std::string(info.param.nome);
    });

// A sale read after another one holds only its own items, payments and texts.
TEST(CFeLeitura, ASecondSaleReplacesTheFirstsBody)
{
    // Loading a second sale must replace the lists and totals of the first rather than add to
    // them. Three items become one, and the vCFeLei12741 total drops back to 0.0.
    TCFe cfe;
    AmostrasCFe::inicializaComoNaConfiguracao(cfe);
    cfe.LoadFromXml(AmostrasCFe::vendaComItens(3));
    ASSERT_EQ(cfe.Det.size(), 3u);
    cfe.LoadFromXml(AmostrasCFe::amostra(u"cfe.xml"_s));
    ASSERT_EQ(cfe.Det.size(), 1u);
    EXPECT_EQ(cfe.Det.front().prod.cProd, u"7894321722016"_s);
    EXPECT_TRUE(cfe.dest.CNPJCPF.isEmpty());
    EXPECT_EQ(cfe.Pagto.MP.size(), 1u);
    EXPECT_DOUBLE_EQ(cfe.Total.vCFeLei12741, 0.0);
}

// One encoding case. declaracao is put before the body, codifica turns the body into bytes, lido
// is the expected xProd in the model, and enviado is the expected xProd in the generated XML.
struct Codificacao {
    const char* nome;
    QByteArray declaracao;
    std::function<QByteArray(const QString&)> codifica;
    QString lido;
    QString enviado;
};

void PrintTo(const Codificacao& caso, std::ostream* saida)
{
    *saida << caso.nome;
}

class CFeLeituraCodificacao : public testing::TestWithParam<Codificacao>
{
};

// The SAT module hands over 8-bit text; a document that says it is UTF-8 must not lose its
// letters to "?" on the way.
TEST_P(CFeLeituraCodificacao, LettersReachTheDeviceAsBaseLetters)
{
    const Codificacao& caso = GetParam();
    // The body holds accented letters and an omega, and CP1252 has no omega.
    const QString corpo = u"<CFe><infCFe versaoDadosEnt=\"0.07\"><ide/><emit/><dest><xNome>"
                          "João Ação</xNome></dest><det nItem=\"1\"><prod><xProd>Pão de "
                          "Açúcar Ωmega</xProd></prod></det></infCFe></CFe>"_s;
    TCFe cfe;
    AmostrasCFe::inicializaComoNaConfiguracao(cfe);
    // The declaration may disagree with how the bytes were really encoded. That mismatch is what
    // several cases test.
    cfe.LoadFromXml(caso.declaracao + caso.codifica(corpo));
    // Every case that encodes with paraCp1252 expects the omega as "?" in the model. Only the
    // UTF-8 encoded cases keep it.
    EXPECT_EQ(cfe.Det.at(0).prod.xProd, caso.lido);
    const NoXml gerado = leArvore(cfe.GerarXml());
    // Output always drops the accents (ã→a, ç→c), and the omega is always sent as "?", whatever
    // the input kept.
    EXPECT_EQ(gerado.valor(u"infCFe/det/prod/xProd"_s), caso.enviado);
    EXPECT_EQ(gerado.valor(u"infCFe/dest/xNome"_s), u"Joao Acao"_s);
}

const QByteArray kUtf8 = R"(<?xml version="1.0" encoding="UTF-8"?>)";

INSTANTIATE_TEST_SUITE_P(
    Casos, CFeLeituraCodificacao,
    testing::Values(Codificacao{"sem_declaracao_em_8_bits", "", CodePage::paraCp1252,
                                u"Pão de Açúcar ?mega"_s, u"Pao de Acucar ?mega"_s},
                    Codificacao{"declara_utf8_em_8_bits", kUtf8, CodePage::paraCp1252,
                                u"Pão de Açúcar ?mega"_s, u"Pao de Acucar ?mega"_s},
                    Codificacao{"declara_utf8_em_utf8", kUtf8,
                                [](const QString& texto) { return texto.toUtf8(); },
                                u"Pão de Açúcar Ωmega"_s, u"Pao de Acucar ?mega"_s},
                    Codificacao{"declara_latin1_em_8_bits",
                                R"(<?xml version="1.0" encoding="ISO-8859-1"?>)",
                                CodePage::paraCp1252, u"Pão de Açúcar ?mega"_s,
                                u"Pao de Acucar ?mega"_s},
                    Codificacao{"utf8_com_bom", "\xEF\xBB\xBF",
                                [](const QString& texto) { return texto.toUtf8(); },
                                u"Pão de Açúcar Ωmega"_s, u"Pao de Acucar ?mega"_s}),
    [](const testing::TestParamInfo<Codificacao>& info) { return std::string(info.param.nome); });

} // namespace
