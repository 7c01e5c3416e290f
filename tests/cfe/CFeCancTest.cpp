/*
 * Tests the cancellation model TCFeCanc in three ways: building one from an authorised sale,
 * reading an authorised cancellation into every group, and refusing bad input while keeping the
 * model already held. Generated documents are parsed with leArvore and checked by path. They are
 * also checked against LeiauteCFe::confereCancelamento, which is expected to return an empty list.
 */
#include "sat/cfe/CFeCanc.h"

#include "AmostrasCFe.h"
#include "ArvoreXml.h"
#include "LeiauteCFe.h"
#include "common/Erro.h"
#include "sat/cfe/CFe.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

const QByteArray kDeclaracao = R"(<?xml version="1.0" encoding="UTF-8"?>)";
// The key of the sale in cfe-autorizado.xml; chCanc refers to it with a CFe prefix.
const QString kChaveDaVenda = u"35150708723218000186599000040190000215133408"_s;

// The cancellation of a queued authorised sale, as the SAT module builds it.
QByteArray cancelamentoDe(const QByteArray& vendaAutorizada)
{
    TCFe venda;
    // The sale model is first set up as the module does, so the read and the fill start from that
    // state rather than from a bare model.
    AmostrasCFe::inicializaComoNaConfiguracao(venda);
    venda.LoadFromXml(vendaAutorizada);
    TCFeCanc canc;
    canc.PreencheDaVenda(venda);
    return canc.GerarXml();
}

TEST(CFeCanc, BuildsTheCancellationOfTheAuthorisedSampleOnOneLine)
{
    const QByteArray gerado = cancelamentoDe(AmostrasCFe::amostra(u"cfe-autorizado.xml"_s));
    // The output has no line breaks. Only chCanc and the ide fields come from the sale,
    // numeroCaixa is padded to three digits, and emit, dest and total are written as empty
    // elements.
    EXPECT_EQ(gerado, kDeclaracao + "<CFeCanc><infCFe chCanc=\"CFe" + kChaveDaVenda.toLatin1() +
                          "\"><ide><CNPJ>16716114000172</CNPJ><signAC>SGR-SAT SISTEMA DE GESTAO "
                          "E RETAGUARDA DO SAT</signAC><numeroCaixa>002</numeroCaixa></ide><emit/>"
                          "<dest/><total/></infCFe></CFeCanc>");
    EXPECT_EQ(LeiauteCFe::confereCancelamento(leArvore(gerado), LeiauteCFe::Textos::Limpos),
              QStringList());
}

TEST(CFeCanc, TakesFromTheSaleOnlyWhatTheCancellationNeeds)
{
    TCFe venda;
    venda.LoadFromXml(AmostrasCFe::amostra(u"cfe-autorizado.xml"_s));
    TCFeCanc canc;
    canc.LoadFromXml(AmostrasCFe::amostra(u"cfecanc-autorizado.xml"_s));
    // The model already holds a whole authorised cancellation. After PreencheDaVenda its own ID,
    // number, emitter, observations and stored text are gone, so filling from a sale replaces the
    // model rather than merging into it.
    canc.PreencheDaVenda(venda);
    EXPECT_EQ(canc.infCFe.chCanc, u"CFe"_s + kChaveDaVenda);
    EXPECT_DOUBLE_EQ(canc.infCFe.versao, 0.06);
    EXPECT_EQ(canc.ide.CNPJ, u"16716114000172"_s);
    EXPECT_EQ(canc.ide.numeroCaixa, 2);
    EXPECT_TRUE(canc.infCFe.ID.isEmpty());
    EXPECT_EQ(canc.ide.nCFe, 0);
    EXPECT_TRUE(canc.Emit.CNPJ.isEmpty());
    EXPECT_TRUE(canc.infAdic.obsFisco.empty());
    EXPECT_TRUE(canc.XmlText().isEmpty());
}

// One buyer case. It holds the layout version written into the sale and the sale's dest element.
// It also holds the one child expected under the cancellation's dest and that child's text, both
// empty when dest must stay empty.
struct CompradorPorVersao {
    const char* nome;
    QByteArray versao;
    QByteArray dest;
    QString documentoEsperado;
    QString valorEsperado;
};

// Names the case by nome in gtest output instead of dumping its raw fields.
void PrintTo(const CompradorPorVersao& caso, std::ostream* saida)
{
    *saida << caso.nome;
}

class CFeCancComprador : public testing::TestWithParam<CompradorPorVersao>
{
};

TEST_P(CFeCancComprador, RepeatsTheBuyerOnlyBeforeLayout007)
{
    QByteArray venda = AmostrasCFe::amostra(u"cfe-autorizado.xml"_s);
    // Relies on the sample holding versao="0.06" and an empty <dest/>; each replace rewrites that
    // to the case's version and buyer.
    venda.replace("versao=\"0.06\"", "versao=\"" + GetParam().versao + '"');
    venda.replace("<dest/>", GetParam().dest);
    const NoXml canc = leArvore(cancelamentoDe(venda));
    const NoXml* dest = canc.busca(u"infCFe/dest"_s);
    ASSERT_NE(dest, nullptr);
    // Up to 0.06 the buyer's CNPJ or CPF alone is repeated and xNome is dropped. From 0.07 on,
    // dest is written empty whatever the sale holds.
    if (GetParam().documentoEsperado.isEmpty()) {
        EXPECT_TRUE(dest->filhos.empty());
    } else {
        EXPECT_EQ(dest->nomesDosFilhos(), QStringList{GetParam().documentoEsperado});
        EXPECT_EQ(canc.valor(u"infCFe/dest/"_s + GetParam().documentoEsperado),
                  GetParam().valorEsperado);
    }
    EXPECT_EQ(LeiauteCFe::confereCancelamento(canc, LeiauteCFe::Textos::Limpos), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CFeCancComprador,
    testing::Values(
        CompradorPorVersao{"cnpj_em_006", "0.06", "<dest><CNPJ>05481336000137</CNPJ></dest>",
                           u"CNPJ"_s, u"05481336000137"_s},
        CompradorPorVersao{"cpf_em_006", "0.06",
                           "<dest><CPF>12345678909</CPF><xNome>Fulano</xNome></dest>", u"CPF"_s,
                           u"12345678909"_s},
        CompradorPorVersao{"sem_comprador_em_006", "0.06", "<dest/>", {}, {}},
        CompradorPorVersao{
            "cnpj_em_007", "0.07", "<dest><CNPJ>05481336000137</CNPJ></dest>", {}, {}},
        CompradorPorVersao{"cpf_em_008", "0.08", "<dest><CPF>12345678909</CPF></dest>", {}, {}}),
    [](const testing::TestParamInfo<CompradorPorVersao>& info) {
        return std::string(info.param.nome);
    });

TEST(CFeCanc, ReadsEveryGroupOfAnAuthorisedCancellation)
{
    const QByteArray documento = AmostrasCFe::amostra(u"cfecanc-autorizado.xml"_s);
    TCFeCanc canc;
    canc.LoadFromXml(documento);
    // The text read is kept byte for byte.
    EXPECT_EQ(canc.XmlText(), documento);
    EXPECT_EQ(canc.Chave(), u"35150908723218000186599000040190000378585470"_s);
    EXPECT_EQ(canc.infCFe.chCanc, u"CFe35150908723218000186599000040190000360539948"_s);
    EXPECT_DOUBLE_EQ(canc.infCFe.versao, 0.06);
    EXPECT_EQ(canc.infCFe.dEmi, QDate(2015, 9, 11));
    EXPECT_EQ(canc.infCFe.hEmi, QTime(17, 58, 40));
    EXPECT_EQ(canc.DataEmissao(), QDate(2015, 9, 11));
    EXPECT_EQ(canc.ide.cUF, 35);
    EXPECT_EQ(canc.ide.cNF, 858547);
    EXPECT_EQ(canc.ide.mod, 59);
    EXPECT_EQ(canc.ide.nserieSAT, 900004019);
    EXPECT_EQ(canc.ide.nCFe, 37);
    EXPECT_EQ(canc.ide.hEmi, QTime(17, 59, 21));
    EXPECT_EQ(canc.ide.cDV, 0);
    EXPECT_EQ(canc.ide.tpAmb, 0);
    EXPECT_EQ(canc.ide.signAC, u"SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT"_s);
    EXPECT_EQ(canc.ide.assinaturaQRCODE.size(), 344);
    EXPECT_EQ(canc.ide.numeroCaixa, 2);
    EXPECT_EQ(canc.Emit.xNome, u"TANCA INFORMATICA EIRELI"_s);
    EXPECT_EQ(canc.Emit.enderEmit.CEP, u"04362060"_s);
    EXPECT_TRUE(canc.Emit.enderEmit.nro.isEmpty());
    EXPECT_EQ(canc.Emit.IM, u"123123"_s);
    EXPECT_TRUE(canc.dest.CNPJCPF.isEmpty());
    EXPECT_DOUBLE_EQ(canc.total.vCFe, 2.0);
    ASSERT_EQ(canc.infAdic.obsFisco.size(), 1u);
    EXPECT_EQ(canc.infAdic.obsFisco.front().xTexto, u"xTexto1"_s);
    EXPECT_EQ(canc.Signature.DigestValue, u"cKjiw47QNwzsTllPL2AqZa2q53472inwU8Uavl3sBQg="_s);
    EXPECT_EQ(canc.Signature.URI, u"#CFe35150908723218000186599000040190000378585470"_s);
}

// Nothing of an earlier cancellation survives a read, even where the document is silent.
TEST(CFeCanc, ReadingClearsTheModelFirst)
{
    TCFeCanc canc;
    canc.LoadFromXml(AmostrasCFe::amostra(u"cfecanc-autorizado.xml"_s));
    // cfecanc.xml is read over a full authorised cancellation. Key, numbers, emitter, total,
    // observations and signature all fall back to empty, zero or incomplete, and the emission date
    // becomes invalid.
    canc.LoadFromXml(AmostrasCFe::amostra(u"cfecanc.xml"_s));
    EXPECT_TRUE(canc.Chave().isEmpty());
    EXPECT_EQ(canc.ide.nserieSAT, 0);
    EXPECT_EQ(canc.ide.mod, 0);
    EXPECT_TRUE(canc.Emit.xNome.isEmpty());
    EXPECT_DOUBLE_EQ(canc.total.vCFe, 0.0);
    EXPECT_TRUE(canc.infAdic.obsFisco.empty());
    EXPECT_FALSE(canc.Signature.completa());
    EXPECT_EQ(canc.infCFe.chCanc, u"CFe35150908723218000186599000040190000360539948"_s);
    EXPECT_FALSE(canc.DataEmissao().isValid());
}

TEST(CFeCanc, WritesFiscalObservationsWhenItHasThem)
{
    TCFeCanc canc;
    canc.LoadFromXml(AmostrasCFe::amostra(u"cfecanc-autorizado.xml"_s));
    const NoXml gerado = leArvore(canc.GerarXml());
    // An observation's xCampo is written as an attribute and its xTexto as a child element.
    EXPECT_EQ(gerado.busca(u"infCFe/infAdic/obsFisco"_s)->atributos.value(u"xCampo"_s),
              u"xCampo1"_s);
    EXPECT_EQ(gerado.valor(u"infCFe/infAdic/obsFisco/xTexto"_s), u"xTexto1"_s);
    EXPECT_EQ(LeiauteCFe::confereCancelamento(gerado, LeiauteCFe::Textos::Limpos), QStringList());
}

TEST(CFeCanc, RefusesASaleOrABrokenDocumentAndKeepsItsModel)
{
    const QByteArray anterior = AmostrasCFe::amostra(u"cfecanc-autorizado.xml"_s);
    // Each bad document is paired with a piece of the message it must raise. The cases are a sale
    // instead of a cancellation, a root without infCFe, the document cut at 400 bytes, a total
    // with a decimal comma, and 100000 nested SignedInfo elements that must be refused for depth.
    const std::pair<QByteArray, QString> casos[] = {
        {AmostrasCFe::amostra(u"cfe-autorizado.xml"_s), u"<CFeCanc>"_s},
        {"<CFeCanc><ide/></CFeCanc>", u"<infCFe>"_s},
        {anterior.left(400), u"incompleto"_s},
        {QByteArray(anterior).replace("<vCFe>2.00</vCFe>", "<vCFe>2,00</vCFe>"),
         u"CFeCanc/infCFe/total/vCFe"_s},
        {QByteArray(anterior).replace("<SignatureValue>",
                                      QByteArray("<SignedInfo>").repeated(100000) +
                                          QByteArray("</SignedInfo>").repeated(100000) +
                                          "<SignatureValue>"),
         u"aninhados demais"_s}};
    for (const auto& [documento, trecho] : casos) {
        SCOPED_TRACE(trecho.toStdString());
        TCFeCanc canc;
        // The model first holds a valid cancellation, so the checks after the catch show that a
        // failed read leaves both its text and its fields untouched.
        canc.LoadFromXml(anterior);
        try {
            canc.LoadFromXml(documento);
            // Reached only when the read returned without throwing.
            ADD_FAILURE() << "accepted: " << documento.left(60).constData();
        } catch (const EVorantis& e) {
            EXPECT_TRUE(e.mensagem().contains(trecho)) << e.mensagem().toStdString();
        }
        EXPECT_EQ(canc.XmlText(), anterior);
        EXPECT_EQ(canc.ide.nCFe, 37);
    }
}

} // namespace
