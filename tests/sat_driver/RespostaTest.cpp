/*
 * Pins how TSatResposta::Ler splits a pipe-separated device answer into session, return code,
 * error code, message and SEFAZ fields. It uses hand-written edge cases and lines recorded from
 * real devices. Each case is parsed by a TSatResposta that already holds values, so expected zeros
 * and empty strings also prove that Ler overwrites what was there.
 */
#include "AmbienteDriver.h"
#include "sat/driver/SatResposta.h"

namespace
{

struct Esperado {
    int numeroSessao;
    int codigoDeRetorno;
    int codigoDeErro;
    QString mensagemRetorno;
    int codigoSEFAZ;
    QString mensagemSEFAZ;
    qsizetype campos;
};

void confere(const QString& resposta, const Esperado& esperado)
{
    TSatResposta r;
    // These values are preset on purpose. An expected 0 or empty string then shows that Ler
    // replaced them rather than leaving them alone.
    r.numeroSessao = 1;
    r.mensagemSEFAZ = QStringLiteral("de antes");
    r.Ler(resposta);
    SCOPED_TRACE(resposta.left(120).toStdString());
    // The raw answer is kept unchanged alongside the parsed fields.
    EXPECT_EQ(r.RetornoStr, resposta);
    EXPECT_EQ(r.RetornoLst.size(), esperado.campos);
    EXPECT_EQ(r.numeroSessao, esperado.numeroSessao);
    EXPECT_EQ(r.codigoDeRetorno, esperado.codigoDeRetorno);
    EXPECT_EQ(r.codigoDeErro, esperado.codigoDeErro);
    EXPECT_EQ(r.mensagemRetorno, esperado.mensagemRetorno);
    EXPECT_EQ(r.codigoSEFAZ, esperado.codigoSEFAZ);
    EXPECT_EQ(r.mensagemSEFAZ, esperado.mensagemSEFAZ);
}

TEST(RespostaSat, WrittenAnswers)
{
    const QString tresCampos = QStringLiteral("123456|08000|SAT em operação");
    const QString semSeparador = QStringLiteral("Erro de comunicação com o SAT");
    struct Caso {
        QString resposta;
        Esperado esperado;
    };
    // Some expectations these cases fix. Non-numeric session or code fields give 0, and messages
    // and numbers are trimmed. "000042" gives 42. With 06010 and only four fields, the error code
    // is read but the message is the whole answer. Under 09000 the third field is the message.
    // Answers with one to three fields use the whole text as the message.
    const Caso casos[] = {
        {QStringLiteral("123456|06000|0000|Emitido com sucesso|0||UEQ5NGJXdw=="),
         {123456, 6000, 0, QStringLiteral("Emitido com sucesso"), 0, QString(), 7}},
        {tresCampos, {123456, 8000, 0, tresCampos, 0, QString(), 3}},
        {semSeparador, {0, 0, 0, semSeparador, 0, QString(), 1}},
        {QString(), {0, 0, 0, QString(), 0, QString(), 0}},
        {QStringLiteral("abc|x6000|  Mensagem  | 12 |  SEFAZ diz  "),
         {0, 0, 0, QStringLiteral("Mensagem"), 12, QStringLiteral("SEFAZ diz"), 5}},
        {QStringLiteral("000042|06010|1999|Rejeição: teste|99|texto|"),
         {42, 6010, 1999, QStringLiteral("Rejeição: teste"), 99, QStringLiteral("texto"), 7}},
        {QStringLiteral("7|06010| 1234 |Mensagem"),
         {7, 6010, 1234, QStringLiteral("7|06010| 1234 |Mensagem"), 0, QString(), 4}},
        {QStringLiteral("7|09000|12345|a|b"),
         {7, 9000, 0, QStringLiteral("12345"), 0, QStringLiteral("b"), 5}},
        {QStringLiteral("5|"), {5, 0, 0, QStringLiteral("5|"), 0, QString(), 2}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.resposta.toStdString());
        confere(caso.resposta, caso.esperado);
    }
}

TEST(RespostaSat, RealDeviceAnswers)
{
    struct Caso {
        const char* arquivo;
        int linha;
        Esperado esperado;
    };
    const Caso casos[] = {
        {"enviardadosvenda/respostas-de-sucesso.txt",
         0,
         {123456, 6000, 0, QStringLiteral("Emitido com sucesso + conteúdo notas"), 0, QString(),
          12}},
        {"cancelarultimavenda/respostas-de-sucesso.txt",
         0,
         {123456, 7000, 0,
          QStringLiteral("Cupom cancelado com sucesso + conteudo CF-e-SAT cancelado"), 0, QString(),
          12}},
        {"testefimafim/respostas-de-sucesso.txt",
         0,
         {31545, 9000, 0, QStringLiteral("Emitido com sucesso"), 0, QString(), 9}},
        {"consultarstatusoperacional/respostas-de-sucesso.txt",
         0,
         {61407, 10000, 0, QStringLiteral("Resposta com sucesso"), 0, QString(), 28}},
        {"consultarnumerosessao/respostas-de-sucesso.txt",
         3,
         {123004, 8000, 0, QStringLiteral("SAT em Operação"), 999,
          QStringLiteral("Mensagem misteriosa da SEFAZ"), 5}},
        {"enviardadosvenda/respostas-de-falha.txt",
         9,
         {123456, 6010, 0, QStringLiteral("Erro de validação do conteúdo"), 0, QString(), 5}},
        {"associarassinatura/respostas-de-falha.txt",
         7,
         {123008, 13098, 0, QStringLiteral("SAT em processamento. Tente novamente."), 0, QString(),
          5}},
        {"extrairlogs/respostas-de-sucesso.txt",
         0,
         {123456, 15000, 0, QStringLiteral("Transferência completa"), 0, QString(), 6}},
        {"ativarsat/respostas-de-sucesso.txt",
         1,
         {123456, 4006, 0, QStringLiteral("CSR ICP-BRASIL criado com sucesso"), 0, QString(), 6}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.arquivo);
        // Reads the given zero-based line from a file of answers recorded from real devices.
        const QByteArray linha = respostaReal(QLatin1String(caso.arquivo), caso.linha);
        confere(QString::fromUtf8(linha), caso.esperado);
    }
}

// campo(n) is numbered from one. Index 0 and indexes past the last field give an empty QString.
TEST(RespostaSat, FieldsAreNumberedFromOne)
{
    TSatResposta r;
    r.Ler(QStringLiteral("1|2|3"));
    EXPECT_EQ(r.campo(1), QStringLiteral("1"));
    EXPECT_EQ(r.campo(3), QStringLiteral("3"));
    EXPECT_EQ(r.campo(4), QString());
    EXPECT_EQ(r.campo(0), QString());
}

} // namespace
