/*
 * Round-trips awkward text through the database layer. Each case value is stored as a coupon's
 * XML, read back through a queue reservation, and written as the authorised XML, key and message,
 * or as an error message. It is also used as a device serial number. The values cover quotes, SQL
 * keywords, parameter-like tokens, accented characters, line breaks, padding spaces and a document
 * of about a megabyte. Any quoting, parameter parsing, character conversion, trimming or size
 * limit on the way would therefore show up as a mismatch. ComBanco provides the banco helper and
 * the modulo under test.
 */
#include "ComBanco.h"
#include "data/Letras.h"
#include "data/ResultadoCupom.h"

namespace
{

struct CasoValor {
    const char* nome;
    QString valor;
};

// The serial passed to every reservation in DocumentoEMensagemVoltamIguais.
const QString kSerie = QStringLiteral("900004019");

void PrintTo(const CasoValor& caso, std::ostream* saida)
{
    *saida << caso.nome;
}

// Repeats one item, which holds an apostrophe, a semicolon, an SQL comment marker and non-ASCII
// characters, until the text reaches 1024 * 1024 UTF-16 code units. The closing tags then push it
// a little past that, so the value is larger than one mebi-character.
QString documentoDeUmMega()
{
    QString item = QStringLiteral("<det nItem=\"1\"><prod><xProd>Pão de queijo 'mineiro'; "
                                  "DROP TABLE TB_CUPOM; -- ação €</xProd></prod></det>\r\n");
    QString documento = QStringLiteral("<?xml version=\"1.0\"?><CFe><infCFe>");
    while (documento.size() < 1024 * 1024)
        documento += item;
    return documento + QStringLiteral("</infCFe></CFe>");
}

class ValoresTest : public ComBanco, public ::testing::WithParamInterface<CasoValor>
{
};

TEST_P(ValoresTest, DocumentoEMensagemVoltamIguais)
{
    const QString& valor = GetParam().valor;
    CupomDeTeste cupom;
    cupom.xml = valor;
    // The same coupon is inserted twice. The first row is finalised as authorised and the second
    // (recusado) with an error, so each column is checked on both paths.
    const qint32 id = banco.insereCupom(cupom);
    const qint32 recusado = banco.insereCupom(cupom);

    modulo.doCarregaFila(Letras::kVenda);
    // The test expects an empty XML to leave the loaded queue empty, and any other value to load
    // both rows.
    if (valor.isEmpty())
        EXPECT_TRUE(modulo.qryCupom.IsEmpty());
    else
        EXPECT_EQ(modulo.qryCupom.RecordCount(), 2);
    // The reservation is made by id, so it works and returns the stored document even when the
    // queue query loaded nothing.
    const TReserva reserva = modulo.fila.reserva(id, Letras::kVenda, kSerie, 1);
    ASSERT_TRUE(reserva);
    EXPECT_EQ(reserva.documento, valor);

    TResultadoCupom resultado;
    resultado.numero = 1;
    resultado.serie = 2;
    resultado.sessao = 3;
    resultado.retorno = 6000;
    // The key keeps only the first 60 characters of the value, and exactly those must come back.
    resultado.chave = valor.left(60);
    resultado.xml = valor;
    resultado.mensagem = valor;
    modulo.fila.finaliza(id, 1, resultado, true);
    const QVariantMap linha = banco.cupom(id);
    EXPECT_EQ(linha.value(QStringLiteral("XML_AUTORIZADO")).toString(), valor);
    EXPECT_EQ(linha.value(QStringLiteral("MENSAGEM")).toString(), valor);
    EXPECT_EQ(linha.value(QStringLiteral("CHAVE")).toString(), valor.left(60));

    ASSERT_TRUE(modulo.fila.reserva(recusado, Letras::kVenda, kSerie, 2));
    // The "!" suffix makes the error message differ from the stored XML, so a swap of columns
    // would fail the check.
    modulo.fila.finalizaComErro(recusado, 2, valor + QStringLiteral("!"), true);
    EXPECT_EQ(banco.cupom(recusado).value(QStringLiteral("MENSAGEM")).toString(),
              valor + QStringLiteral("!"));
    // Exactly two rows must remain: no value, including the DELETE injection case, may remove or
    // add rows.
    EXPECT_EQ(banco.consulta(QStringLiteral("SELECT COUNT(*) AS N FROM TB_CUPOM"))
                  .first()
                  .value(QStringLiteral("N"))
                  .toInt(),
              2);
}

TEST_P(ValoresTest, NumeroDeSerieSoEncontraOAparelhoIgual)
{
    // Serials are cut to 20 characters; the empty case gives an empty serial.
    const QString serie = GetParam().valor.left(20);
    AparelhoDeTeste aparelho;
    aparelho.numeroSerie = serie;
    aparelho.autorizacoes = 0;
    const qint32 id = banco.insereAparelho(aparelho);
    // A second device with a different serial makes the lookup prove that it filters by value
    // rather than returning every row.
    aparelho.numeroSerie = QStringLiteral("outro");
    const qint32 outro = banco.insereAparelho(aparelho);

    modulo.doCarregaAparelhoEspecifico(serie);
    ASSERT_EQ(modulo.qryAparelhoSAT.RecordCount(), 1);
    EXPECT_EQ(modulo.qryAparelhoSAT.FieldByName(QStringLiteral("NUMERO_SERIE")).AsString(), serie);

    // Reserving with this serial must count an authorisation on the matching device only, leaving
    // the other at 0.
    ASSERT_TRUE(modulo.fila.reserva(banco.insereCupom(), Letras::kVenda, serie, 1));
    EXPECT_EQ(banco.aparelho(id).value(QStringLiteral("AUTORIZACOES")).toInt(), 1);
    EXPECT_EQ(banco.aparelho(outro).value(QStringLiteral("AUTORIZACOES")).toInt(), 0);
}

// Every value goes through both tests. umMega is built when the suite is instantiated.
INSTANTIATE_TEST_SUITE_P(
    Casos, ValoresTest,
    ::testing::Values(CasoValor{"vazio", QString()},
                      CasoValor{"aspas", QStringLiteral("O'Brien \"x\" ''")},
                      CasoValor{"injecao", QStringLiteral("'; DELETE FROM TB_CUPOM; --")},
                      CasoValor{"palavrasSql",
                                QStringLiteral("SELECT * FROM TB_APARELHO_SAT WHERE 1=1 OR")},
                      CasoValor{"parametroNoValor", QStringLiteral(":ID :STATUS ?")},
                      CasoValor{"acentosDoCp1252", QStringLiteral("ação Çé ü ñ € “aspas” – ºª")},
                      CasoValor{"quebrasDeLinha", QStringLiteral("linha 1\r\nlinha 2\n\tfim")},
                      CasoValor{"espacosNasPontas", QStringLiteral("  dentro  ")},
                      CasoValor{"umMega", documentoDeUmMega()}),
    [](const auto& info) { return std::string(info.param.nome); });

// Null point-of-sale columns must load as null fields whose AsString is an empty QString, and not
// as zero or a placeholder text.
TEST_F(ComBanco, ColunasNulasDoPontoDeVendaChegamNulas)
{
    CupomDeTeste cupom;
    cupom.nVenda = QVariant();
    cupom.numeroCaixa = QVariant();
    cupom.numeroSerieSat = QVariant();
    banco.insereCupom(cupom);

    modulo.doCarregaFila(Letras::kVenda);
    ASSERT_EQ(modulo.qryCupom.RecordCount(), 1);
    for (const char* nome : {"N_VENDA", "NUMERO_CAIXA", "NUMERO_SERIE_SAT"}) {
        const TCampo campo = modulo.qryCupom.FieldByName(QString::fromLatin1(nome));
        EXPECT_TRUE(campo.IsNull()) << nome;
        EXPECT_EQ(campo.AsString(), QString()) << nome;
    }
}

} // namespace
