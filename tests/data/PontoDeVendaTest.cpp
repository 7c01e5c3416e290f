/*
 * Checks that plain SQL run through isql and the module agree in both directions. A coupon whose
 * text includes accented, dash and euro characters is inserted by isql, and must come back
 * identical through the module's queue load and reservation. A result the module finalises is then
 * read back by isql with every column as written. valorListado pulls one column's value out of
 * isql's list-mode output.
 */
#include "ComBanco.h"
#include "data/Letras.h"
#include "data/ResultadoCupom.h"

#include <QRegularExpression>

namespace
{

// A point-of-sale program that knows nothing but SQL: isql-fb, connected in WIN1252.
class PontoDeVendaTest : public ComBanco
{
protected:
    // The value isql prints for one column in list mode ("NAME   value").
    static QString valorListado(const QString& saida, const QString& coluna)
    {
        // MultilineOption makes ^ and $ match at each line. Requiring a space after the name keeps
        // "ID" from matching a line such as "ID_CUPOM 5". The column name is placed into the
        // pattern unescaped.
        const QRegularExpression linha(QStringLiteral("^%1 +(.*)$").arg(coluna),
                                       QRegularExpression::MultilineOption);
        const auto achado = linha.match(saida);
        // A missing column yields an empty string, which toInt turns into 0. The ASSERT_GT below
        // catches that case.
        return achado.hasMatch() ? achado.captured(1).trimmed() : QString();
    }
};

TEST_F(PontoDeVendaTest, CupomInseridoComSqlPuroECarregadoIgual)
{
    // The en dash and the euro sign exist in WIN1252 but not in Latin-1, so the round trip tests
    // the connection character set itself.
    const QString documento =
        QStringLiteral("<CFe><infCFe><emit><xNome>Padaria São João – Açúcar €</xNome></emit>"
                       "</infCFe></CFe>");
    // The document contains no single quote, so splicing it into the SQL literal keeps the
    // statement valid.
    banco.isql(QStringLiteral("INSERT INTO TB_CUPOM (TIPO_CUPOM, STATUS_PROCESSAMENTO, "
                              "XML_ENVIADO, NUMERO_CAIXA, N_VENDA) VALUES ('V', 'A', '%1', 3, "
                              "'Nº 10');\nCOMMIT;\n")
                   .arg(documento));

    modulo.doCarregaFila(Letras::kVenda);
    // Exactly one coupon must be queued, which is the one just inserted.
    ASSERT_EQ(modulo.qryCupom.RecordCount(), 1);
    // The document returned by the reservation must match the inserted XML character for
    // character.
    EXPECT_EQ(modulo.fila
                  .reserva(modulo.qryCupom.FieldByName(QStringLiteral("ID")).AsInteger(),
                           Letras::kVenda, QStringLiteral("900004019"), 1)
                  .documento,
              documento);
    EXPECT_EQ(modulo.qryCupom.FieldByName(QStringLiteral("N_VENDA")).AsString(),
              QStringLiteral("Nº 10"));
    EXPECT_EQ(modulo.qryCupom.FieldByName(QStringLiteral("NUMERO_CAIXA")).AsInteger(), 3);
}

TEST_F(PontoDeVendaTest, ResultadoGravadoELidoPeloPontoDeVenda)
{
    // With SET LIST ON, RETURNING ID prints a line such as "ID   5".
    const QString saidaId = banco.isql(QStringLiteral(
        "SET LIST ON;\nINSERT INTO TB_CUPOM (TIPO_CUPOM, STATUS_PROCESSAMENTO, XML_ENVIADO) "
        "VALUES ('V', 'A', '<CFe/>') RETURNING ID;\nCOMMIT;\n"));
    const qint32 id = valorListado(saidaId, QStringLiteral("ID")).toInt();
    ASSERT_GT(id, 0) << saidaId.toStdString();

    const QString mensagem = QStringLiteral("Emitido com sucesso + conteúdo notificado – ação");
    ASSERT_TRUE(modulo.fila.reserva(id, Letras::kVenda, QStringLiteral("900004019"), 123456));
    TResultadoCupom resultado;
    resultado.numero = 4321;
    resultado.serie = 900004019;
    resultado.sessao = 123456;
    resultado.retorno = 6000;
    resultado.chave = QStringLiteral("CFe35150861099008000141599000004019000043210");
    resultado.xml = QStringLiteral("<CFe>emitido por São Paulo</CFe>");
    resultado.mensagem = mensagem;
    // The session number matches the one given to the reservation.
    modulo.fila.finaliza(id, 123456, resultado, true);

    // The casts make isql print MENSAGEM and XML_AUTORIZADO as text in list mode.
    const QString saida = banco.isql(
        QStringLiteral("SET LIST ON;\nSELECT STATUS_PROCESSAMENTO, STATUS_CUPOM, NUMERO_CUPOM, "
                       "NUMERO_SERIE_SAT, NUMERO_SESSAO, CODIGO_RETORNO, CHAVE, "
                       "CAST(MENSAGEM AS VARCHAR(200)) AS TEXTO_MENSAGEM, "
                       "CAST(XML_AUTORIZADO AS VARCHAR(200)) AS TEXTO_XML "
                       "FROM TB_CUPOM WHERE ID = %1;\n")
            .arg(id));
    const std::pair<const char*, QString> esperados[] = {
        {"STATUS_PROCESSAMENTO", QStringLiteral("P")},
        {"STATUS_CUPOM", QStringLiteral("F")},
        {"NUMERO_CUPOM", QStringLiteral("4321")},
        {"NUMERO_SERIE_SAT", QStringLiteral("900004019")},
        {"NUMERO_SESSAO", QStringLiteral("123456")},
        {"CODIGO_RETORNO", QStringLiteral("6000")},
        {"CHAVE", QStringLiteral("CFe35150861099008000141599000004019000043210")},
        {"TEXTO_MENSAGEM", mensagem},
        {"TEXTO_XML", QStringLiteral("<CFe>emitido por São Paulo</CFe>")},
    };
    // Each column is compared separately, and its name is attached to any failure.
    for (const auto& [coluna, valor] : esperados)
        EXPECT_EQ(valorListado(saida, QString::fromLatin1(coluna)), valor) << coluna;
}

} // namespace
