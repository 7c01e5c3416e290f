/*
 * Tests the layout checker in both directions: the real sample documents must pass in Livres mode,
 * and each fault must produce an expected message in Limpos mode. Each Defeito edits the
 * cfe-teste.xml sample by plain byte substitution. Every case first asserts that the searched
 * bytes are present, so a change to the sample cannot let a case pass without injecting its fault.
 */
#include "LeiauteCFe.h"

#include "AmostrasCFe.h"
#include "ArvoreXml.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The layout checker of these tests is only worth what it rejects: it must accept the real
// documents of the samples and reject each kind of fault the regeneration could make.
namespace
{

TEST(LeiauteCFe, AcceptsTheRealApplicationDocuments)
{
    for (const QString& nome : {u"cfe.xml"_s, u"cfe-teste.xml"_s}) {
        SCOPED_TRACE(nome.toStdString());
        EXPECT_EQ(LeiauteCFe::confereVenda(leArvore(AmostrasCFe::amostra(nome)),
                                           LeiauteCFe::Textos::Livres),
                  QStringList());
    }
    EXPECT_EQ(LeiauteCFe::confereCancelamento(leArvore(AmostrasCFe::amostra(u"cfecanc.xml"_s)),
                                              LeiauteCFe::Textos::Livres),
              QStringList());
}

// procura is replaced by troca everywhere it occurs, and problemaEsperado only needs to be a
// substring of the joined problem list.
struct Defeito {
    const char* nome;
    QByteArray procura;
    QByteArray troca;
    QString problemaEsperado;
    // A second change, for faults that touch both ends of an element.
    QByteArray procura2 = {};
    QByteArray troca2 = {};
};

// Lets gtest print a case by its name instead of by its raw bytes.
void PrintTo(const Defeito& defeito, std::ostream* saida)
{
    *saida << defeito.nome;
}

class LeiauteCFeDefeitos : public testing::TestWithParam<Defeito>
{
};

TEST_P(LeiauteCFeDefeitos, RejectsTheFault)
{
    const Defeito& d = GetParam();
    QByteArray documento = AmostrasCFe::amostra(u"cfe-teste.xml"_s);
    ASSERT_TRUE(documento.contains(d.procura)) << d.procura.constData();
    documento.replace(d.procura, d.troca);
    // The second substitution runs only when set; the raiz case uses it to change the closing tag
    // as well, so the XML stays well-formed.
    if (!d.procura2.isEmpty())
        documento.replace(d.procura2, d.troca2);
    const QStringList problemas =
        LeiauteCFe::confereVenda(leArvore(documento), LeiauteCFe::Textos::Limpos);
    EXPECT_TRUE(problemas.join(u'\n').contains(d.problemaEsperado))
        << problemas.join(u'\n').toStdString();
}

// Swapping CNPJ and signAC leaves CNPJ unplaced once signAC is consumed, which the checker reports
// as out of order under ide.
const QByteArray kIde = "<CNPJ>16716114000172</CNPJ><signAC>SGR-SAT SISTEMA DE GESTAO E "
                        "RETAGUARDA DO SAT</signAC>";
const QByteArray kIdeTrocado = "<signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO "
                               "SAT</signAC><CNPJ>16716114000172</CNPJ>";
// Eleven copies of this MP exceed pgto's maximum of ten, so the eleventh is left over.
const QByteArray kMp = "<MP><cMP>01</cMP><vMP>2000.00</vMP></MP>";

INSTANTIATE_TEST_SUITE_P(
    Casos, LeiauteCFeDefeitos,
    testing::Values(
        Defeito{"ordem", kIde, kIdeTrocado, u"CFe/infCFe/ide: <CNPJ> fora de ordem"_s},
        Defeito{"obrigatorio", "<CFOP>5001</CFOP>", "", u"CFe/infCFe/det[1]/prod: falta <CFOP>"_s},
        Defeito{"casas", "<qCom>1.0000</qCom>", "<qCom>1.000</qCom>", u"prod/qCom: valor"_s},
        Defeito{"desconhecido", "<uCom>UN</uCom>", "<uCom>UN</uCom><xyz>1</xyz>",
                u"<xyz> fora de ordem ou desconhecido"_s},
        Defeito{"dois grupos", "</ICMS00>", "</ICMS00><ICMS40><Orig>0</Orig><CST>40</CST></ICMS40>",
                u"imposto/ICMS: <ICMS40> fora de ordem"_s},
        Defeito{"atributo", "<infCFe versaoDadosEnt=\"0.06\">",
                "<infCFe Id=\"CFe1\" versaoDadosEnt=\"0.06\">", u"atributo Id não previsto"_s},
        Defeito{"grupo ausente", "<pgto>" + kMp + "</pgto>", "", u"CFe/infCFe: falta <pgto>"_s},
        Defeito{"texto sujo", "<xProd>MiniPc Tanca</xProd>", "<xProd> MiniPc Tanca</xProd>",
                u"não é texto limpo"_s},
        Defeito{"repeticoes", kMp, kMp.repeated(11), u"<MP> fora de ordem"_s},
        Defeito{"raiz", "<CFe>", "<NFe>", u"raiz <NFe>"_s, "</CFe>", "</NFe>"}),
    [](const testing::TestParamInfo<Defeito>& info) {
        // Spaces become underscores because gtest parameter names may contain only letters, digits
        // and underscores.
        return QString::fromLatin1(info.param.nome).replace(u' ', u'_').toStdString();
    });

} // namespace
