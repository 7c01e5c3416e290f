/*
 * Tests the emulated SAT device's administrative functions by calling the library through sat()
 * and parsing each answer with RespostaSat into its text and '|'-separated fields, numbered from
 * 1. Administracao runs on the fixture's default device, which already accepts codigoAtivacao.
 * AparelhoNovo starts from a default-constructed ConfiguracaoEmulador and activates it with
 * AtivarSAT inside the test. The tests check answer codes and field contents, what the device
 * keeps in aparelho.configuracao(), and what its log shows, where the activation code is masked.
 */
#include "Apoio.h"

#include <QDate>
#include <QDateTime>

namespace
{

class Administracao : public EmuladorTest
{
};

// Passes a default ConfiguracaoEmulador, so AtivarSAT succeeds here and cnpjContribuinte starts
// empty.
class AparelhoNovo : public EmuladorTest
{
protected:
    AparelhoNovo()
        : EmuladorTest(ConfiguracaoEmulador())
    {
    }
};

TEST_F(Administracao, ConsultarSATAnswersFreeWithTheSessionSent)
{
    const RespostaSat r(sat().ConsultarSAT(31415));
    // The session 31415 comes back zero-padded to six digits as the first field.
    EXPECT_EQ(r.texto, QStringLiteral("031415|08000|SAT em operação||"));
}

TEST_F(Administracao, StatusAnswerHasTwentyEightFieldsFromTheDevice)
{
    altera([](ConfiguracaoEmulador& c) {
        c.numeroSerie = QStringLiteral("900001234");
        c.versaoLayout = QStringLiteral("0.08");
        // 2 * 24 * 3600 = 172800 seconds, two days.
        c.ajusteRelogioS = 2 * 24 * 3600;
    });
    const RespostaSat antes(sat().ConsultarStatusOperacional(10, codigoAtivacao));
    // With 28 fields, campo(28) below is the last one.
    ASSERT_EQ(antes.campos.size(), 28) << antes.texto;
    EXPECT_EQ(antes.codigo(), QStringLiteral("10000"));
    EXPECT_EQ(antes.campo(6), QStringLiteral("900001234"));
    EXPECT_EQ(antes.campo(14), QStringLiteral("CONECTADO"));
    EXPECT_EQ(antes.campo(15), QStringLiteral("ALTO"));
    // DH_ATUAL follows the device's clock, moved two days ahead here.
    const QDateTime dhAtual =
        QDateTime::fromString(antes.campo(18), QStringLiteral("yyyyMMddHHmmss"));
    ASSERT_TRUE(dhAtual.isValid()) << antes.campo(18);
    EXPECT_EQ(dhAtual.date(), QDate::currentDate().addDays(2));
    EXPECT_EQ(antes.campo(20), QStringLiteral("0.08"));
    // Before any sale, field 21 is 44 zeros and field 24 is empty.
    EXPECT_EQ(antes.campo(21), QString(44, QLatin1Char('0')));
    EXPECT_EQ(antes.campo(24), QString()); // no document yet
    // A device activated in its settings file counts from its first call.
    const QDate ativacao = QDate::currentDate().addDays(2);
    EXPECT_EQ(antes.campo(26), ativacao.toString(QStringLiteral("yyyyMMdd")));
    EXPECT_EQ(antes.campo(27), ativacao.addYears(5).toString(QStringLiteral("yyyyMMdd")));
    EXPECT_EQ(antes.campo(28), QStringLiteral("0"));

    const RespostaSat venda = vende(documentoVenda());
    ASSERT_EQ(venda.codigo(), QStringLiteral("06000")) << venda.texto;
    sat().BloquearSAT(11, codigoAtivacao);
    const RespostaSat depois(sat().ConsultarStatusOperacional(12, codigoAtivacao));
    ASSERT_EQ(depois.campos.size(), 28);
    // After the sale, field 21 is the sale's key from field 9 without its first three characters,
    // and field 24 is the sale's field 8.
    EXPECT_EQ(depois.campo(21), venda.campo(9).mid(3));
    EXPECT_EQ(depois.campo(24), venda.campo(8));
    // After one sale and a BloquearSAT call, field 28 goes from "0" to "2".
    EXPECT_EQ(depois.campo(28), QStringLiteral("2"));
}

TEST_F(AparelhoNovo, ActivationRecordsTheCnpjAndTheActivationCode)
{
    // Activation stores "87654321" as the device's code, so from here on the fixture's
    // codigoAtivacao is the wrong one.
    const RespostaSat r(sat().AtivarSAT(1, 1, "87654321", "08723218000186", 35));
    ASSERT_EQ(r.codigo(), QStringLiteral("04000")) << r.texto;
    ASSERT_EQ(r.campos.size(), 6);
    EXPECT_TRUE(r.documento(6).startsWith("-----BEGIN CERTIFICATE REQUEST-----\n"));
    EXPECT_EQ(aparelho.configuracao().cnpjContribuinte, QStringLiteral("08723218000186"));
    EXPECT_EQ(aparelho.configuracao().codigoAtivacao, QStringLiteral("87654321"));

    // A second activation of the same device is refused.
    EXPECT_EQ(RespostaSat(sat().AtivarSAT(2, 1, "87654321", "08723218000186", 35)).codigo(),
              QStringLiteral("04003"));
    // The old code is refused with the same code a wrong code gets in
    // EveryFunctionWithAnActivationCodeRefusesAWrongOne.
    EXPECT_EQ(RespostaSat(sat().ConsultarStatusOperacional(3, codigoAtivacao)).codigo(),
              QStringLiteral("10001"));
    const RespostaSat status(sat().ConsultarStatusOperacional(4, "87654321"));
    EXPECT_EQ(status.campo(27).left(4), QString::number(QDate::currentDate().year() + 5));

    const QString log = aparelho.log();
    EXPECT_TRUE(
        log.contains(QStringLiteral("AtivarSAT(numeroSessao=1, subComando=1, "
                                    "codigoDeAtivacao=********, CNPJ=08723218000186, cUF=35)")))
        << log;
    // The log shows the code only as ********, never in clear.
    EXPECT_FALSE(log.contains(QStringLiteral("87654321")));
}

TEST_F(AparelhoNovo, ActivationRefusesInvalidRequests)
{
    struct Caso {
        int subComando;
        const char* cnpj;
        int cUF;
        const char* codigo;
    };
    // Cases, in order: the accepted CNPJ with a different last digit; a CNPJ one digit short; cUF
    // 33 instead of 35; subComando 7. The first three expect 04002 and the last one 04099.
    const Caso casos[] = {{1, "08723218000187", 35, "04002"},
                          {1, "0872321800018", 35, "04002"},
                          {1, "08723218000186", 33, "04002"},
                          {7, "08723218000186", 35, "04099"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - casos));
        const RespostaSat r(sat().AtivarSAT(5, c.subComando, codigoAtivacao, c.cnpj, c.cUF));
        EXPECT_EQ(r.codigo(), QString::fromLatin1(c.codigo)) << c.cnpj << " " << c.cUF;
    }
    // None of the refused requests stores a CNPJ.
    EXPECT_TRUE(aparelho.configuracao().cnpjContribuinte.isEmpty());
}

TEST_F(AparelhoNovo, AssociationLinksTheSoftwareHouseAndTheSignature)
{
    ASSERT_EQ(RespostaSat(sat().AtivarSAT(1, 1, codigoAtivacao, "08723218000186", 35)).codigo(),
              QStringLiteral("04000"));
    const QByteArray assinatura(344, 'Q');
    struct Caso {
        const char* cnpjValue;
        QByteArray assinatura;
        const char* codigo;
    };
    // cnpjValue is the software house's 14 digits followed by the contributor's 14. The cases are:
    // a match, which is accepted; a contributor other than the activated one, giving 13007; 27
    // digits, giving 13004; an empty signature and a 345-character one, both giving 13003, whereas
    // 344 characters pass.
    const Caso casos[] = {{"0548133600013708723218000186", assinatura, "13000"},
                          {"0548133600013716716114000172", assinatura, "13007"},
                          {"054813360001370872321800018", assinatura, "13004"},
                          {"0548133600013708723218000186", QByteArray(), "13003"},
                          {"0548133600013708723218000186", QByteArray(345, 'Q'), "13003"}};
    // Pre-incremented, so the first call uses session 11.
    int sessao = 10;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cnpjValue);
        const RespostaSat r(sat().AssociarAssinatura(++sessao, codigoAtivacao, c.cnpjValue,
                                                     c.assinatura.constData()));
        EXPECT_EQ(r.codigo(), QString::fromLatin1(c.codigo)) << c.cnpjValue;
    }
    // Only the accepted first case was stored: the software house is the first 14 digits of its
    // cnpjValue.
    EXPECT_EQ(aparelho.configuracao().cnpjSoftwareHouse, QStringLiteral("05481336000137"));
    EXPECT_EQ(aparelho.configuracao().assinaturaAC, QString::fromLatin1(assinatura));
    EXPECT_TRUE(aparelho.log().contains(
        QStringLiteral("CNPJvalue=0548133600013708723218000186, assinaturaCNPJs=") +
        QString::fromLatin1(assinatura) + QLatin1Char(')')));
}

TEST_F(Administracao, EveryFunctionWithAnActivationCodeRefusesAWrongOne)
{
    const char* errado = "11111111";
    const QByteArray venda = documentoVenda();
    // Each answer is copied at once: the next call reuses the library's buffer.
    const struct {
        const char* funcao;
        RespostaSat resposta;
        const char* codigo;
    } casos[] = {
        {"ComunicarCertificadoICPBRASIL",
         RespostaSat(sat().ComunicarCertificadoICPBRASIL(1, errado, "x")), "05001"},
        {"EnviarDadosVenda", RespostaSat(sat().EnviarDadosVenda(2, errado, venda.constData())),
         "06001"},
        {"TesteFimAFim", RespostaSat(sat().TesteFimAFim(3, errado, venda.constData())), "09001"},
        {"ConsultarStatusOperacional", RespostaSat(sat().ConsultarStatusOperacional(4, errado)),
         "10001"},
        {"ConsultarNumeroSessao", RespostaSat(sat().ConsultarNumeroSessao(5, errado, 1)), "11001"},
        {"ConfigurarInterfaceDeRede",
         RespostaSat(sat().ConfigurarInterfaceDeRede(6, errado, "<config/>")), "12001"},
        {"AssociarAssinatura", RespostaSat(sat().AssociarAssinatura(7, errado, "", "")), "13001"},
        {"AtualizarSoftwareSAT", RespostaSat(sat().AtualizarSoftwareSAT(8, errado)), "14001"},
        {"ExtrairLogs", RespostaSat(sat().ExtrairLogs(9, errado)), "15001"},
        {"BloquearSAT", RespostaSat(sat().BloquearSAT(10, errado)), "16001"},
        {"DesbloquearSAT", RespostaSat(sat().DesbloquearSAT(11, errado)), "17001"},
        {"TrocarCodigoDeAtivacao",
         RespostaSat(sat().TrocarCodigoDeAtivacao(12, errado, 1, "abcdefgh", "abcdefgh")), "18001"},
        {"ConsultarUltimaSessaoFiscal", RespostaSat(sat().ConsultarUltimaSessaoFiscal(13, errado)),
         "19001"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - casos));
        const RespostaSat& r = c.resposta;
        EXPECT_EQ(r.codigo(), QString::fromLatin1(c.codigo)) << c.funcao << ": " << r.texto;
        EXPECT_EQ(r.campo(3), QStringLiteral("Código de ativação inválido")) << c.funcao;
    }
}

TEST_F(Administracao, OtherFunctionsAnswerTheirSuccessCodes)
{
    EXPECT_EQ(RespostaSat(sat().ComunicarCertificadoICPBRASIL(1, codigoAtivacao, "cert")).codigo(),
              QStringLiteral("05000"));
    EXPECT_EQ(RespostaSat(sat().ConfigurarInterfaceDeRede(2, codigoAtivacao, "<config/>")).codigo(),
              QStringLiteral("12000"));
    EXPECT_EQ(RespostaSat(sat().AtualizarSoftwareSAT(3, codigoAtivacao)).codigo(),
              QStringLiteral("14000"));
    EXPECT_EQ(
        RespostaSat(sat().TrocarCodigoDeAtivacao(4, codigoAtivacao, 1, "novocodigo", "novocodigo"))
            .codigo(),
        QStringLiteral("18000"));
    // The new code is the one that counts from now on.
    EXPECT_EQ(RespostaSat(sat().ConsultarStatusOperacional(5, codigoAtivacao)).codigo(),
              QStringLiteral("10001"));
    EXPECT_EQ(RespostaSat(sat().ConsultarStatusOperacional(6, "novocodigo")).codigo(),
              QStringLiteral("10000"));
}

TEST_F(Administracao, ExtrairLogsHandsOutTheDeviceLog)
{
    // These two calls are the whole device log; ExtrairLogs itself is not in the log it hands out.
    sat().ConsultarSAT(101);
    vende(documentoVenda(), 102);
    const RespostaSat r(sat().ExtrairLogs(103, codigoAtivacao));
    // Six fields, with the log in field 6, split on CRLF.
    ASSERT_EQ(r.campos.size(), 6) << r.texto.left(200);
    EXPECT_EQ(r.codigo(), QStringLiteral("15000"));
    const QString log = QString::fromUtf8(r.documento(6));
    const QStringList linhas = log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(linhas.size(), 2) << log;
    EXPECT_TRUE(
        linhas[0].contains(QStringLiteral("|SAT|info|ConsultarSAT(numeroSessao=101) = 08000")))
        << linhas[0];
    EXPECT_TRUE(linhas[1].contains(QStringLiteral("|SAT|info|EnviarDadosVenda(numeroSessao=102, "
                                                  "codigoDeAtivacao=********, dadosVenda=<?xml")))
        << linhas[1];
    // Each line ends with the call's answer code.
    EXPECT_TRUE(linhas[1].endsWith(QStringLiteral(") = 06000")));
}

TEST_F(Administracao, ConsultarNumeroSessaoGivesTheStoredAnswer)
{
    const RespostaSat venda = vende(documentoVenda(), 555);
    const RespostaSat consulta(sat().ConsultarNumeroSessao(556, codigoAtivacao, 555));
    // The stored answer for session 555 is given back word for word.
    EXPECT_EQ(consulta.texto, venda.texto);

    const RespostaSat desconhecida(sat().ConsultarNumeroSessao(557, codigoAtivacao, 999));
    // An unknown session is answered under the asking session 557.
    EXPECT_EQ(desconhecida.texto, QStringLiteral("000557|11003|Sessão não existe||"));

    const RespostaSat fiscal(sat().ConsultarUltimaSessaoFiscal(558, codigoAtivacao));
    // The last fiscal session is still the sale, even though the queries 556 and 557 came after
    // it.
    EXPECT_EQ(fiscal.texto, venda.texto);
}

TEST_F(Administracao, EndToEndTestAuthorisesWithoutUsingTheNumbering)
{
    const RespostaSat r(
        sat().TesteFimAFim(600, codigoAtivacao, amostra("cfe-teste.xml").constData()));
    ASSERT_EQ(r.campos.size(), 9) << r.texto.left(300);
    EXPECT_EQ(r.codigo(), QStringLiteral("09000"));
    EXPECT_EQ(r.campo(3), QStringLiteral("Emitido com sucesso"));
    // A test answer carries the number 000000, and the next real sale gets 000001, so the test
    // used up no number.
    EXPECT_EQ(r.campo(8), QStringLiteral("000000"));
    const QByteArray xml = r.documento(6);
    EXPECT_EQ(valoresDe(xml, QStringLiteral("nCFe")), QStringList{QStringLiteral("000000")});
    // The document's infCFe Id equals the key in field 9.
    EXPECT_EQ(atributoDe(xml, QStringLiteral("infCFe"), QStringLiteral("Id")), r.campo(9));
    // The change amount comes from the sample file cfe-teste.xml.
    EXPECT_EQ(valoresDe(xml, QStringLiteral("vTroco")), QStringList{QStringLiteral("1345.68")});

    const RespostaSat venda = vende(documentoVenda());
    EXPECT_EQ(valoresDe(venda.documento(), QStringLiteral("nCFe")),
              QStringList{QStringLiteral("000001")});
    // A test is no sale: its key cannot be cancelled.
    EXPECT_EQ(cancela(r.campo(9)).codigo(), QStringLiteral("07002"));
    // A test document the device cannot read has no code of its own in the test range.
    EXPECT_EQ(RespostaSat(sat().TesteFimAFim(602, codigoAtivacao, "<CFe/>")).codigo(),
              QStringLiteral("09099"));
}

} // namespace
