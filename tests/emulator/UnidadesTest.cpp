#include "Apoio.h"
#include "emulator/ArquivoIni.h"
#include "emulator/ChaveAcesso.h"
#include "emulator/Decimal.h"
#include "emulator/NoXml.h"
#include "support/Ambiente.h"

#include <gtest/gtest.h>

namespace
{

TEST(ChaveAcesso, CheckDigitOfTheStandardsExampleAndOfTheFoldedRemainders)
{
    struct Caso {
        const char* corpo;
        int digito;
    };
    const Caso casos[] = {{"3515070872321800018659900004019000021513340", 8},
                          // remainder 1 and remainder 0: 11 - r gives 10 and 11, both written 0
                          {"3515070872321800018659900004019000021513305", 0},
                          {"3515070872321800018659900004019000021513344", 0},
                          {"351507087232180001865990000401900002151334", -1},
                          {"35150708723218000186599000040190000215133x0", -1}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.corpo);
        EXPECT_EQ(ChaveAcesso::digitoVerificador(QString::fromLatin1(c.corpo)), c.digito)
            << c.corpo;
    }

    const QString chave =
        ChaveAcesso::monta(35, QDate(2015, 7, 18), QStringLiteral("08723218000186"),
                           QStringLiteral("900004019"), 21, 513340);
    EXPECT_EQ(chave, QStringLiteral("35150708723218000186599000040190000215133408"));
}

TEST(Decimal, ReadsOnlyTheLayoutsNumbers)
{
    struct Caso {
        const char* texto;
        int casas;
        std::optional<qint64> valor; // scaled to `casas`
    };
    const Caso casos[] = {{"654.320", 3, 654320}, {"2", 2, 200},
                          {"0.5", 4, 5000},       {"1.00000", 4, {}},
                          {"1,00", 2, {}},        {"-1.00", 2, {}},
                          {".5", 2, {}},          {"5.", 2, {}},
                          {" 1.00", 2, {}},       {"", 2, {}},
                          {"1.2.3", 2, {}},       {"99999999999999999999", 2, {}}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(Decimal::le(QString::fromLatin1(c.texto), c.casas, c.casas), c.valor) << c.texto;
    }
}

TEST(Decimal, MultipliesWithRoundingOrTruncation)
{
    struct Caso {
        qint64 a;
        int escalaA;
        qint64 b;
        int escalaB;
        bool truncar;
        qint64 resultado; // two decimals
    };
    const Caso casos[] = {
        {30000, 4, 335, 3, false, 101}, // 3 x 0.335 = 1.005
        {30000, 4, 335, 3, true, 100},
        {65432, 2, 1200, 4, false, 7852},                         // 654.32 x 12 % = 78.5184
        {65432, 2, 600, 4, false, 3926},                          // 39.2592
        {65432, 2, 400, 4, false, 2617},                          // 26.1728
        {999999999999, 4, 999999999, 3, false, 9999999989990000}, // product above 64 bits
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - casos));
        EXPECT_EQ(Decimal::multiplica(c.a, c.escalaA, c.b, c.escalaB, 2, c.truncar), c.resultado)
            << c.a << " x " << c.b;
    }
    EXPECT_EQ(Decimal::multiplica(std::numeric_limits<qint64>::max(), 0, 10, 0, 0), std::nullopt);
    EXPECT_EQ(Decimal::escreve(5, 2), QStringLiteral("0.05"));
    EXPECT_EQ(Decimal::escreve(134568, 2), QStringLiteral("1345.68"));
}

TEST(NoXml, WritesCanonicalXml)
{
    QString erro;
    const auto no =
        NoXml::le(QByteArrayLiteral("<?xml version=\"1.0\"?>\n<a z=\"1\" b=\"&quot;x&#9;\">\n"
                                    "  <vazio/>\n  <t>a &amp; b &lt; c &gt; d\r\ne</t>\n</a>"),
                  &erro);
    ASSERT_TRUE(no) << erro;
    EXPECT_EQ(
        no->canonico(),
        QStringLiteral(
            "<a b=\"&quot;x&#x9;\" z=\"1\"><vazio></vazio><t>a &amp; b &lt; c &gt; d\ne</t></a>"));
    for (const char* ruim : {"<a><b></a>", "<a/><b/>", "", "<!DOCTYPE a><a/>"}) {
        EXPECT_FALSE(NoXml::le(QByteArray(ruim), &erro)) << ruim;
        EXPECT_FALSE(erro.isEmpty());
    }
}

TEST(ArquivoIni, ChangesOneKeyAndKeepsTheRestOfAHandWrittenFile)
{
    PastaDeTeste pasta;
    const QString caminho = pasta.arquivo(QStringLiteral("emulador.ini"));
    escreveArquivo(caminho,
                   QByteArrayLiteral("; device of the demo\n[aparelho]\nnumero_serie = 900001111\n"
                                     "OUTRA=valor\n\n[FALHAS]\nOCUPADO=0\n"));
    ArquivoIni ini = ArquivoIni::le(caminho);
    EXPECT_EQ(ini.valor(QStringLiteral("APARELHO"), QStringLiteral("NUMERO_SERIE")),
              QStringLiteral("900001111"));
    ini.define(QStringLiteral("APARELHO"), QStringLiteral("CNPJ_CONTRIBUINTE"),
               QStringLiteral("1"));
    ini.define(QStringLiteral("FALHAS"), QStringLiteral("ocupado"), QStringLiteral("1"));
    ini.define(QStringLiteral("NOVA"), QStringLiteral("X"), QStringLiteral("y"));
    ASSERT_TRUE(ini.grava(caminho));
    EXPECT_EQ(
        conteudoDoArquivo(caminho),
        QByteArrayLiteral("; device of the demo\r\n[aparelho]\r\nnumero_serie = 900001111\r\n"
                          "OUTRA=valor\r\nCNPJ_CONTRIBUINTE=1\r\n\r\n[FALHAS]\r\nocupado=1\r\n"
                          "\r\n[NOVA]\r\nX=y\r\n"));
}

} // namespace
