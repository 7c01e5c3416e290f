/*
 * Tests of CancelarUltimaVenda through the emulator. They cover the layout of an accepted answer
 * and of its signed document, the refusal of any sale but the last and of a second cancellation,
 * the thirty-minute window (moved with the device clock offset), and refusals for a mismatched
 * key, activation code or document. Each test first sells through vendeCom and keeps the returned
 * key.
 */
#include "Apoio.h"

#include <QDateTime>

namespace
{

class Cancelamento : public EmuladorTest
{
protected:
    // The default item is 1 × 2.00, paid with 5.00. The helper returns field 9, the sale's key.
    // The EXPECT only records a failure, so the test goes on with whatever field 9 holds.
    QString vendeCom(const QString& dest = QString())
    {
        const RespostaSat r = vende(
            documentoVenda({ItemVenda()}, QStringLiteral("<MP><cMP>01</cMP><vMP>5.00</vMP></MP>"),
                           QString(), dest));
        EXPECT_EQ(r.codigo(), QStringLiteral("06000")) << r.texto;
        return r.campo(9);
    }
};

TEST_F(Cancelamento, CancelsTheLastSale)
{
    // The CPF goes into the sale's dest so the cancellation answer and document can be checked for
    // it.
    const QString chaveVenda = vendeCom(QStringLiteral("<CPF>11144477735</CPF>"));
    const RespostaSat r = cancela(chaveVenda, 777);

    ASSERT_EQ(r.campos.size(), 12) << r.texto;
    // The session number comes back zero-padded to six digits.
    EXPECT_EQ(r.campo(1), QStringLiteral("000777"));
    EXPECT_EQ(r.codigo(), QStringLiteral("07000"));
    EXPECT_EQ(r.campo(3), QStringLiteral("0000"));
    // Field 10 carries the cancelled total, 1 × 2.00.
    EXPECT_EQ(r.campo(10), QStringLiteral("2.00"));
    EXPECT_EQ(r.campo(11), QStringLiteral("11144477735"));
    EXPECT_EQ(r.campo(12).size(), 344);

    const QByteArray xml = r.documento();
    ASSERT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc>"))
        << xml.left(80);
    const QString chave = r.campo(9);
    EXPECT_NE(chave, chaveVenda);
    EXPECT_EQ(atributoDe(xml, QStringLiteral("infCFe"), QStringLiteral("Id")), chave);
    EXPECT_EQ(atributoDe(xml, QStringLiteral("infCFe"), QStringLiteral("chCanc")), chaveVenda);
    // On a fresh device the sale came first, so the six digits after the first 31 of the key body
    // must read 000002.
    EXPECT_EQ(chave.mid(3 + 31, 6), QStringLiteral("000002"));
    // The last digit of the key must equal the check digit computed from the 43 digits that follow
    // "CFe".
    EXPECT_EQ(chave.right(1).toInt(), digitoDaChave(chave.mid(3, 43)));
    // The sale's emission first, then the cancellation's own in ide.
    const QStringList dEmi = valoresDe(xml, QStringLiteral("dEmi"));
    const QStringList hEmi = valoresDe(xml, QStringLiteral("hEmi"));
    ASSERT_EQ(dEmi.size(), 2);
    ASSERT_EQ(hEmi.size(), 2);
    // Field 8 must equal the cancellation's own date and time. The sale's emission, compared as
    // text, must not be later.
    EXPECT_EQ(dEmi[1] + hEmi[1], r.campo(8));
    EXPECT_LE(dEmi[0] + hEmi[0], r.campo(8));
    EXPECT_TRUE(valoresDe(xml, QStringLiteral("tpAmb")).isEmpty());
    EXPECT_EQ(valoresDe(xml, QStringLiteral("CPF")), QStringList{QStringLiteral("11144477735")});
    EXPECT_EQ(valoresDe(xml, QStringLiteral("vCFe")), QStringList{QStringLiteral("2.00")});
    EXPECT_EQ(valoresDe(xml, QStringLiteral("IE")), QStringList{QStringLiteral("149626224113")});
    // A non-empty DigestValue shows the document came back signed.
    EXPECT_FALSE(valoresDe(xml, QStringLiteral("DigestValue")).value(0).isEmpty());
}

TEST_F(Cancelamento, RefusesAnOlderSaleAndASecondCancellation)
{
    const QString primeira = vendeCom();
    const QString segunda = vendeCom();

    // primeira is no longer the last sale once segunda is made, so it is refused.
    const RespostaSat antiga = cancela(primeira);
    EXPECT_EQ(antiga.codigo(), QStringLiteral("07002")) << antiga.texto;
    EXPECT_EQ(antiga.campo(3), QStringLiteral("Cupom inválido"));

    EXPECT_EQ(cancela(segunda).codigo(), QStringLiteral("07000"));
    // The same key a second time is refused, because the last sale is already cancelled.
    EXPECT_EQ(cancela(segunda).codigo(), QStringLiteral("07002"));
}

TEST_F(Cancelamento, AcceptsOnlyWithinThirtyMinutesOfTheSale)
{
    struct Caso {
        qint64 segundosDepois;
        const char* codigo;
    };
    // The cases sit one minute on either side of thirty minutes after the sale.
    const Caso casos[] = {{29 * 60, "07000"}, {31 * 60, "07007"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.segundosDepois);
        // The offset is reset before each sale, since the previous case left it shifted.
        altera([](ConfiguracaoEmulador& cfg) { cfg.ajusteRelogioS = 0; });
        const QString chave = vendeCom();
        altera([&c](ConfiguracaoEmulador& cfg) { cfg.ajusteRelogioS = c.segundosDepois; });
        const RespostaSat r = cancela(chave);
        EXPECT_EQ(r.codigo(), QString::fromLatin1(c.codigo)) << r.texto;
        if (r.codigo() == QStringLiteral("07007")) {
            // A refusal with code 07007 is shorter than an accepted answer, with six fields.
            EXPECT_EQ(r.campos.size(), 6);
            EXPECT_EQ(r.campo(3), QStringLiteral("1999"));
        }
    }
}

TEST_F(Cancelamento, RefusesMismatchedKeysAndDocuments)
{
    const QString chave = vendeCom();
    QString outraChave = chave;
    // Toggling between '1' and '2' makes the character at index 20 always differ, whatever it
    // held.
    outraChave[20] = outraChave[20] == QLatin1Char('1') ? QLatin1Char('2') : QLatin1Char('1');

    const QByteArray doc = documentoCancelamento(chave);
    // The key argument must name the same sale as the document.
    EXPECT_EQ(
        RespostaSat(sat().CancelarUltimaVenda(1, codigoAtivacao, outraChave.toLatin1().constData(),
                                              doc.constData()))
            .codigo(),
        QStringLiteral("07002"));
    // An activation code other than codigoAtivacao is refused with 07001.
    EXPECT_EQ(RespostaSat(sat().CancelarUltimaVenda(2, "00000000", chave.toLatin1().constData(),
                                                    doc.constData()))
                  .codigo(),
              QStringLiteral("07001"));
    QByteArray semIde = doc;
    // Cuts from "<ide>" through the end of "</ide>", whose six characters the +6 covers.
    semIde.replace(semIde.indexOf("<ide>"), semIde.indexOf("</ide>") + 6 - semIde.indexOf("<ide>"),
                   "");
    const RespostaSat r = RespostaSat(sat().CancelarUltimaVenda(
        3, codigoAtivacao, chave.toLatin1().constData(), semIde.constData()));
    // A document without ide counts as malformed.
    EXPECT_EQ(r.codigo(), QStringLiteral("07007"));
    EXPECT_EQ(r.campo(3), QStringLiteral("1999"));
    // None of the refusals used up the sale.
    EXPECT_EQ(cancela(chave).codigo(), QStringLiteral("07000"));
}

} // namespace
