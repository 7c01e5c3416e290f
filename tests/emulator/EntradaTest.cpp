/*
 * Input-checking tests of the emulated library. They pass null pointers to every function that
 * takes pointers, pass oversized documents, and pass cancellation documents of the wrong shape. A
 * refusal must carry a code whose first two digits are the function's range and whose last three
 * are not 000. The cancellation tests also check that refusals leave the last sale cancellable.
 */
#include "Apoio.h"

#include <QFile>
#include <QRegularExpression>

namespace
{

class Entrada : public EmuladorTest
{
};

TEST_F(Entrada, NullPointersGetARefusalInTheFunctionsRange)
{
    // Each answer is built inside the initializer, so the calls run in array order with sessions 1
    // to 16.
    const struct {
        const char* funcao;
        RespostaSat resposta;
        const char* faixa;
    } casos[] = {
        {"AtivarSAT", RespostaSat(sat().AtivarSAT(1, 1, nullptr, nullptr, 35)), "04"},
        {"ComunicarCertificadoICPBRASIL",
         RespostaSat(sat().ComunicarCertificadoICPBRASIL(2, nullptr, nullptr)), "05"},
        {"EnviarDadosVenda", RespostaSat(sat().EnviarDadosVenda(3, nullptr, nullptr)), "06"},
        {"EnviarDadosVenda sem documento",
         RespostaSat(sat().EnviarDadosVenda(4, codigoAtivacao, nullptr)), "06"},
        {"CancelarUltimaVenda",
         RespostaSat(sat().CancelarUltimaVenda(5, codigoAtivacao, nullptr, nullptr)), "07"},
        {"TesteFimAFim", RespostaSat(sat().TesteFimAFim(6, codigoAtivacao, nullptr)), "09"},
        {"ConsultarStatusOperacional", RespostaSat(sat().ConsultarStatusOperacional(7, nullptr)),
         "10"},
        {"ConsultarNumeroSessao", RespostaSat(sat().ConsultarNumeroSessao(8, nullptr, 7)), "11"},
        {"ConfigurarInterfaceDeRede",
         RespostaSat(sat().ConfigurarInterfaceDeRede(9, nullptr, nullptr)), "12"},
        {"AssociarAssinatura",
         RespostaSat(sat().AssociarAssinatura(10, codigoAtivacao, nullptr, nullptr)), "13"},
        {"AtualizarSoftwareSAT", RespostaSat(sat().AtualizarSoftwareSAT(11, nullptr)), "14"},
        {"ExtrairLogs", RespostaSat(sat().ExtrairLogs(12, nullptr)), "15"},
        {"BloquearSAT", RespostaSat(sat().BloquearSAT(13, nullptr)), "16"},
        {"DesbloquearSAT", RespostaSat(sat().DesbloquearSAT(14, nullptr)), "17"},
        {"TrocarCodigoDeAtivacao",
         RespostaSat(sat().TrocarCodigoDeAtivacao(15, codigoAtivacao, 1, nullptr, nullptr)), "18"},
        {"ConsultarUltimaSessaoFiscal", RespostaSat(sat().ConsultarUltimaSessaoFiscal(16, nullptr)),
         "19"},
    };
    // For example, 06005 matches but 06000 does not, because the lookahead forbids 000 after the
    // two range digits.
    const QRegularExpression recusa(QStringLiteral("^\\d{2}(?!000)\\d{3}$"));
    for (const auto& c : casos) {
        // The pointer difference gives the index of the case in casos.
        SCOPED_TRACE(::testing::Message() << "case " << (&c - casos));
        EXPECT_GE(c.resposta.campos.size(), 5) << c.funcao << ": " << c.resposta.texto;
        EXPECT_TRUE(c.resposta.codigo().startsWith(QString::fromLatin1(c.faixa))) << c.funcao;
        EXPECT_TRUE(recusa.match(c.resposta.codigo()).hasMatch())
            << c.funcao << ": " << c.resposta.texto;
    }
    // The log writes null pointers as "(nulo)".
    EXPECT_TRUE(
        aparelho.log().contains(QStringLiteral("EnviarDadosVenda(numeroSessao=3, "
                                               "codigoDeAtivacao=(nulo), dadosVenda=(nulo))")));
}

TEST_F(Entrada, OversizedDocumentsAreRefusedByEveryFunctionThatTakesOne)
{
    // That is 2 × 1024 × 1024 = 2,097,152 bytes of 'x' plus the 11 bytes of the tags.
    const QByteArray grande = QByteArray("<CFe>") + QByteArray(2 * 1024 * 1024, 'x') + "</CFe>";
    // Nothing was sold under this key, so only the size or shape of the document can cause the
    // refusal.
    const QByteArray chave = "CFe35150708723218000186599000040190000215133408";
    EXPECT_EQ(vende(grande).codigo(), QStringLiteral("06005"));
    const RespostaSat canc(
        sat().CancelarUltimaVenda(2, codigoAtivacao, chave.constData(), grande.constData()));
    EXPECT_EQ(canc.codigo(), QStringLiteral("07007"));
    EXPECT_EQ(canc.campo(3), QStringLiteral("1999"));
    // TesteFimAFim refuses the oversized document with 09099.
    EXPECT_EQ(RespostaSat(sat().TesteFimAFim(3, codigoAtivacao, grande.constData())).codigo(),
              QStringLiteral("09099"));
    // The log keeps a bounded copy of what it was given.
    EXPECT_LT(QFile(aparelho.arquivoLog()).size(), 512 * 1024);
}

TEST_F(Entrada, CancellationDocumentsOfTheWrongShapeAreRefused)
{
    // A sale is made first, so there is a last sale for each malformed document to fail on.
    const QString chave = vende(documentoVenda()).campo(9);
    const QByteArray valido = documentoCancelamento(chave);
    struct Caso {
        const char* nome;
        QByteArray documento;
    };
    QByteArray semChave = valido;
    // The attribute is cut with its quotes, leaving infCFe with no chCanc.
    semChave.replace(QByteArray("chCanc=\"") + chave.toLatin1() + '"', "");
    QByteArray raizErrada = valido;
    // Both the opening and the closing tag end in "CFeCanc>", so the result is well-formed XML
    // with CFe as its root.
    raizErrada.replace("CFeCanc>", "CFe>");
    // "not XML" is an unclosed element. constData of an empty QByteArray still points to an empty
    // string, so "empty" sends an empty document and not a null one.
    const Caso casos[] = {{"not XML", QByteArray("<CFeCanc>")},
                          {"no chCanc", semChave},
                          {"wrong root", raizErrada},
                          {"empty", QByteArray()}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const RespostaSat r(sat().CancelarUltimaVenda(
            5, codigoAtivacao, chave.toLatin1().constData(), c.documento.constData()));
        EXPECT_EQ(r.codigo(), QStringLiteral("07007")) << c.nome << ": " << r.texto;
        EXPECT_EQ(r.campo(3), QStringLiteral("1999")) << c.nome;
    }
    // The sale is still cancellable after all four refusals.
    EXPECT_EQ(cancela(chave).codigo(), QStringLiteral("07000"));
}

} // namespace
