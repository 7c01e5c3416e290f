/*
 * Checks what the driver keeps on disk around sales, cancellations and end-to-end tests. Requests
 * go under ENVIADO and authorised answers under VENDA or CANCELADO, in month folders, with names
 * taken from the document's key or from the session and the fixture's clock, and each save is
 * logged. The fixture initialises the driver and adds helpers that build expected paths and list
 * saved files. Tests queue answers, often real device answers with their session field turned into
 * "{sessao}", then compare files, log lines and the driver's loaded documents. Other tests cover
 * key validation, fallback names, the saving switches, GravacaoSat::pasta and writing an extracted
 * device log.
 */
#include "AmbienteDriver.h"
#include "sat/driver/GravacaoSat.h"
#include "sat/driver/TextoSat.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace
{

const QString kChave = QStringLiteral("CFe35150908723218000186599000040190000360539948");

// A fixture whose constructor initialises the driver, so every test can call commands directly.
class Documentos : public DriverComRoteiro
{
protected:
    Documentos() { m_driver.Inicializar(); }

    // The session padded to six digits, as it appears in sent-file names; for example, 4321 gives
    // 004321.
    QString sessao6() const
    {
        return QStringLiteral("%1").arg(m_driver.numeroSessao(), 6, 10, QChar(u'0'));
    }
    QString caminho(const QStringList& partes) const
    {
        // Native separators are used because the driver writes paths that way in its log lines,
        // which the tests compare against.
        return QDir::toNativeSeparators(m_base.caminho() + u'/' + partes.join(u'/'));
    }
    // The files under a folder of the base folder, as paths relative to it.
    QStringList arquivosEm(const QString& nome) const
    {
        QStringList achados;
        QDir raiz(pasta(nome));
        // Walks exactly one folder level below the root, which is where files land when splitting
        // by month only.
        for (const QString& mes : raiz.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            for (const QString& arquivo : QDir(raiz.filePath(mes)).entryList(QDir::Files))
                achados.append(mes + u'/' + arquivo);
        }
        return achados;
    }
};

TEST_F(Documentos, ASaleKeepsWhatWasSentAndWhatCameBack)
{
    const QByteArray enviado = amostra(QStringLiteral("cfe.xml"));
    m_driver.CFe().LoadFromXml(enviado);
    // Field 6 of the real answer carries the authorised document in Base64, and the saved file
    // must hold it decoded.
    const QByteArray autorizado = QByteArray::fromBase64(
        respostaReal(QStringLiteral("enviardadosvenda/respostas-de-sucesso.txt"), 0)
            .split('|')
            .at(6));
    // The real answer carries a fixed session; replacing it with "{sessao}" makes it match the
    // session the driver draws.
    m_roteiro.enfileira(respostaReal(QStringLiteral("enviardadosvenda/respostas-de-sucesso.txt"), 0)
                            .replace("123456|", "{sessao}|"));
    const auto antes = textosDoLog().size();
    m_driver.EnviarDadosVenda();
    ASSERT_EQ(m_driver.Resposta().codigoDeRetorno, 6000);

    // The sent file goes under the clock's month and is named after the time and session. The sale
    // file goes under the document's emission month and is named after its key.
    const QString envio =
        caminho({QStringLiteral("ENVIADO"), QStringLiteral("202403"),
                 QStringLiteral("AD20240315102030-") + sessao6() + QStringLiteral("-env.xml")});
    const QString venda =
        caminho({QStringLiteral("VENDA"), QStringLiteral("201507"),
                 QStringLiteral("AD35150708723218000186599000040190000215133408.xml")});
    // The saved request holds exactly the bytes passed to the library, after trimming and
    // declaration handling.
    EXPECT_EQ(conteudoDoArquivo(envio), m_roteiro.argumentos(0).value(2));
    EXPECT_EQ(conteudoDoArquivo(venda), autorizado);
    // The driver's CFe is replaced by the authorised document.
    EXPECT_EQ(m_driver.CFe().XmlText(), autorizado);

    const QStringList log = textosDoLog().mid(antes);
    // The order is command, request saved, sending started, timing, answer and authorised document
    // saved, so the request is saved before the library call.
    ASSERT_EQ(log.size(), 6);
    EXPECT_TRUE(
        log[0].startsWith(QStringLiteral("NumeroSessao: %1 - Comando: EnviarDadosVenda( <?xml")
                              .arg(m_driver.numeroSessao())));
    EXPECT_EQ(log[1], QStringLiteral("  Gravando XML Venda enviado: ") + envio);
    EXPECT_EQ(log[2], QStringLiteral("  Inicio do Envio"));
    // Processing time uses a comma and three decimals, for example "1,234 segundos".
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral(R"(^  Tempo de Processamento: \d+,\d{3} segundos$)"))
            .match(log[3])
            .hasMatch())
        << log[3].toStdString();
    EXPECT_TRUE(log[4].startsWith(
        QStringLiteral("NumeroSessao: %1 - Resposta:%1|06000|0000|").arg(m_driver.numeroSessao())));
    EXPECT_EQ(log[5], QStringLiteral("  Gravando XML Venda recebido: ") + venda);
}

TEST_F(Documentos, AnAuthorisedSaleWithoutDeclarationGetsOne)
{
    const QByteArray semDeclaracao =
        "<CFe><infCFe Id=\"CFe35240312345678000190590000000010000011234567\">"
        "<ide><dEmi>20240201</dEmi></ide></infCFe></CFe>";
    struct Caso {
        QByteArray devolvido;
        QByteArray guardado;
    };
    // A returned document without a declaration gets the UTF-8 one prepended; one that has any
    // declaration is kept byte for byte.
    const Caso casos[] = {
        {semDeclaracao, TextoSat::kDeclaracaoUtf8 + semDeclaracao},
        {"<?xml version=\"1.0\"?>" + semDeclaracao, "<?xml version=\"1.0\"?>" + semDeclaracao},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.devolvido.toStdString());
        // A minimal success answer: the document sits in field 6 in Base64, and the other fields
        // are placeholders.
        m_roteiro.enfileira("{sessao}|06000|0000|Emitido|||" + caso.devolvido.toBase64() +
                            "|x|y|1.00||z");
        m_driver.EnviarDadosVenda();
        // The folder month and file name come from the dEmi and Id of the returned document, not
        // from the request.
        const QString venda =
            caminho({QStringLiteral("VENDA"), QStringLiteral("202402"),
                     QStringLiteral("AD35240312345678000190590000000010000011234567.xml")});
        EXPECT_EQ(conteudoDoArquivo(venda), caso.guardado);
        EXPECT_EQ(m_driver.CFe().XmlText(), caso.guardado);
    }
}

TEST_F(Documentos, ACancellationKeepsWhatWasSentEvenWhenRefusedToStart)
{
    const QString chave = kChave;
    const QByteArray pedido = amostra(QStringLiteral("cfecanc.xml"));
    const QString envio =
        caminho({QStringLiteral("ENVIADO"), QStringLiteral("202403"),
                 QStringLiteral("ADC35150908723218000186599000040190000360539948-env.xml")});

    // Without the library the command is refused, but only after the request was saved, as the
    // file and the last log line show.
    m_driver.DesInicializar();
    EXPECT_THROW(m_driver.CancelarUltimaVenda(chave, pedido), ESatErro);
    // The saved request is the document as TextoSat::documentoParaEnvio prepares it.
    EXPECT_EQ(conteudoDoArquivo(envio), TextoSat::documentoParaEnvio(pedido));
    EXPECT_EQ(textosDoLog().last(),
              QStringLiteral("  Gravando XML Cancelamento enviado: ") + envio);
    // Removed so that the second half shows the file being written again by the real call.
    QFile::remove(envio);

    m_driver.Inicializar();
    const QByteArray resposta =
        respostaReal(QStringLiteral("cancelarultimavenda/respostas-de-sucesso.txt"), 0);
    m_roteiro.enfileira(QByteArray(resposta).replace("123456|", "{sessao}|"));
    const auto antes = textosDoLog().size();
    m_driver.CancelarUltimaVenda(chave, pedido);
    ASSERT_EQ(m_driver.Resposta().codigoDeRetorno, 7000);

    const QByteArray devolvido = QByteArray::fromBase64(resposta.split('|').at(6));
    // Guards the test's premise: with a declaration present, the saved file must equal the
    // returned bytes.
    ASSERT_TRUE(TextoSat::temDeclaracao(devolvido)) << "the device sent its declaration";
    const QString cancelado =
        caminho({QStringLiteral("CANCELADO"), QStringLiteral("201509"),
                 QStringLiteral("ADC35150908723218000186599000040190000378585470.xml")});
    // The sent cancellation is argument 3, after the session, code and key.
    EXPECT_EQ(conteudoDoArquivo(envio), m_roteiro.argumentos(0).value(3));
    EXPECT_EQ(conteudoDoArquivo(cancelado), devolvido);
    EXPECT_EQ(m_driver.CFeCanc().XmlText(), devolvido);

    const QStringList log = textosDoLog().mid(antes);
    // For a cancellation the request is saved before the command line is logged, unlike a sale.
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log[0], QStringLiteral("  Gravando XML Cancelamento enviado: ") + envio);
    EXPECT_TRUE(
        log[1].startsWith(QStringLiteral("NumeroSessao: %1 - Comando: CancelarUltimaVenda( %2, ")
                              .arg(m_driver.numeroSessao())
                              .arg(chave)));
    EXPECT_TRUE(log[2].startsWith(
        QStringLiteral("NumeroSessao: %1 - Resposta:%1|07000|").arg(m_driver.numeroSessao())));
    EXPECT_EQ(log[3], QStringLiteral("  Gravando XML Cancelamento recebido: ") + cancelado);
}

TEST_F(Documentos, ACancelledDocumentReturnedWithoutDeclarationStaysSo)
{
    // A returned cancellation without a declaration is stored as is, unlike an authorised sale.
    const QByteArray devolvido =
        "<CFeCanc><infCFe Id=\"CFe35240312345678000190590000000020000021234560\">"
        "<dEmi>20240310</dEmi></infCFe></CFeCanc>";
    m_roteiro.enfileira("{sessao}|07000|0000|Cancelado|||" + devolvido.toBase64() + "|x|y|1.00||z");
    m_driver.CancelarUltimaVenda(kChave, "<CFeCanc/>");
    EXPECT_EQ(conteudoDoArquivo(
                  caminho({QStringLiteral("CANCELADO"), QStringLiteral("202403"),
                           QStringLiteral("ADC35240312345678000190590000000020000021234560.xml")})),
              devolvido);
}

TEST_F(Documentos, ACancellationWhoseKeyIsNot44DigitsIsRefusedBeforeTheDevice)
{
    const QString digitos = kChave.mid(3);
    // The refused keys are empty, too short, 43 or 45 digits, a path, a slash in place of a digit,
    // a space after the prefix, a doubled prefix and another prefix.
    const QString chaves[] = {
        QString(),
        QStringLiteral("CFe1"),
        QStringLiteral("CFe") + digitos.left(43),
        QStringLiteral("CFe") + digitos + u'0',
        QStringLiteral("CFe../../") + digitos,
        QStringLiteral("CFe") + digitos.left(20) + u'/' + digitos.mid(21),
        QStringLiteral("CFe ") + digitos,
        QStringLiteral("CFeCFe") + digitos,
        QStringLiteral("NFe") + digitos,
    };
    for (const QString& chave : chaves) {
        SCOPED_TRACE(chave.toStdString());
        m_roteiro.reinicia();
        try {
            m_driver.CancelarUltimaVenda(chave, "<CFeCanc/>");
            ADD_FAILURE() << "the cancellation went on";
        } catch (const ESatErro& e) {
            EXPECT_EQ(e.mensagem(),
                      QStringLiteral("Chave de acesso inválida para cancelamento: \"%1\" (são "
                                     "esperados 44 dígitos, com ou sem \"CFe\" na frente)")
                          .arg(chave));
        }
        // Validation happens before anything is sent.
        EXPECT_TRUE(m_roteiro.chamadas().isEmpty());
    }
    // Nothing is saved either, so not even the ENVIADO folder gets created.
    EXPECT_FALSE(QFileInfo::exists(pasta(QStringLiteral("ENVIADO"))));
}

// An authorised document whose Id cannot name a file is kept in its folder under a name no other
// document has, however many such answers come at the same moment.
TEST_F(Documentos, AnswersWithoutAUsableKeyAreKeptUnderNamesOfTheirOwn)
{
    // The Ids are empty, the prefix alone, too short, a path leaving the folder, or 43 digits
    // followed by a slash.
    const QByteArray ids[] = {"", "CFe", "CFe123", "CFe../../../fora",
                              "CFe" + kChave.mid(3, 43).toLatin1() + "/"};
    QList<QByteArray> guardados;
    for (const QByteArray& id : ids) {
        SCOPED_TRACE(id.toStdString());
        const QByteArray venda =
            "<CFe><infCFe Id=\"" + id + "\"><ide><dEmi>20240310</dEmi></ide></infCFe></CFe>";
        m_roteiro.enfileira("{sessao}|06000|0000|Emitido com sucesso|||" + venda.toBase64() +
                            "|20240310101010|CFe|1.00||z");
        // Reloaded before each sale so that every request is the same small document.
        m_driver.CFe().LoadFromXml("<CFe/>");
        m_driver.EnviarDadosVenda();
        ASSERT_EQ(m_driver.Resposta().codigoDeRetorno, 6000);
        // Sales are stored with the declaration prepended; the cancellations below are kept as
        // returned.
        guardados.append(TextoSat::kDeclaracaoUtf8 + venda);

        const QByteArray cancelamento =
            "<CFeCanc><infCFe Id=\"" + id + "\"><dEmi>20240310</dEmi></infCFe></CFeCanc>";
        m_roteiro.enfileira("{sessao}|07000|0000|Cancelado|||" + cancelamento.toBase64() +
                            "|x|y|1.00||z");
        m_driver.CancelarUltimaVenda(kChave, "<CFeCanc/>");
        ASSERT_EQ(m_driver.Resposta().codigoDeRetorno, 7000);
        guardados.append(cancelamento);
    }
    // Ten documents, two per Id, must produce ten distinct files.
    QStringList arquivos =
        arquivosEm(QStringLiteral("VENDA")) + arquivosEm(QStringLiteral("CANCELADO"));
    ASSERT_EQ(arquivos.size(), guardados.size()) << arquivos.join(u' ').toStdString();
    QList<QByteArray> conteudos;
    for (const QString& arquivo : arquivos) {
        // A fallback name is AD for a sale or ADC for a cancellation, then "-sem-chave-", the
        // clock stamp to the millisecond, and a numeric suffix when the name is already taken.
        EXPECT_TRUE(QRegularExpression(
                        QStringLiteral("^202403/ADC?-sem-chave-20240315102030456(-\\d+)?\\.xml$"))
                        .match(arquivo)
                        .hasMatch())
            << arquivo.toStdString();
        // Both roots are tried, because a relative name does not tell which root it came from.
        for (const char* raiz : {"VENDA", "CANCELADO"}) {
            const QString caminho = pasta(QLatin1String(raiz)) + u'/' + arquivo;
            if (QFileInfo::exists(caminho))
                conteudos.append(conteudoDoArquivo(caminho));
        }
    }
    // Both lists are sorted because the order of files in the folders need not follow the order of
    // the answers.
    std::sort(conteudos.begin(), conteudos.end());
    std::sort(guardados.begin(), guardados.end());
    EXPECT_EQ(conteudos, guardados);
    // The Id containing "../" must not place a file outside its folder.
    EXPECT_FALSE(QFileInfo::exists(m_base.caminho() + QStringLiteral("/fora.xml")));
}

TEST_F(Documentos, AnEndToEndTestKeepsItsDocuments)
{
    const QByteArray teste = amostra(QStringLiteral("cfe-teste.xml"));
    const QByteArray resposta =
        respostaReal(QStringLiteral("testefimafim/respostas-de-sucesso.txt"), 0);
    // This real answer carries a different session in its first field than the sale and
    // cancellation answers.
    m_roteiro.enfileira(QByteArray(resposta).replace("031545|", "{sessao}|"));
    const auto antes = textosDoLog().size();
    m_driver.TesteFimAFim(teste);
    ASSERT_EQ(m_driver.Resposta().codigoDeRetorno, 9000);

    // In this answer the document is field 5, one earlier than in a sale answer.
    const QByteArray devolvido = QByteArray::fromBase64(resposta.split('|').at(5));
    // Both file names carry a "-teste" mark, which keeps them apart from the names of real sales.
    const QString envio = caminho(
        {QStringLiteral("ENVIADO"), QStringLiteral("202403"),
         QStringLiteral("AD20240315102030-") + sessao6() + QStringLiteral("-teste-env.xml")});
    const QString recebido =
        caminho({QStringLiteral("VENDA"), QStringLiteral("201509"),
                 QStringLiteral("AD35150908723218000186599000040190000007972068-teste.xml")});
    // The test document is saved unchanged, matching what TesteFimAFim sends.
    EXPECT_EQ(conteudoDoArquivo(envio), teste);
    EXPECT_EQ(conteudoDoArquivo(recebido), devolvido);
    EXPECT_EQ(m_driver.CFe().XmlText(), devolvido);
    const QStringList log = textosDoLog().mid(antes);
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log[1], QStringLiteral("  Gravando XML TesteFimAFim enviado: ") + envio);
    EXPECT_EQ(log[3], QStringLiteral("  Gravando XML TesteFimAFim recebido: ") + recebido);
}

TEST_F(Documentos, RefusalsKeepOnlyWhatWasSent)
{
    m_driver.CFe().LoadFromXml("<CFe/>");
    m_roteiro.enfileira("{sessao}|06010|1999|Rejeição||");
    m_driver.EnviarDadosVenda();
    m_roteiro.enfileira("{sessao}|07002|Cupom inválido||");
    m_driver.CancelarUltimaVenda(kChave, "<CFeCanc/>");
    m_roteiro.enfileira("{sessao}|09002|SAT ainda não ativado||");
    m_driver.TesteFimAFim("<CFe/>");
    // Refusals still save each request, which makes three files, but no authorised document.
    EXPECT_EQ(arquivosEm(QStringLiteral("ENVIADO")).size(), 3);
    EXPECT_TRUE(arquivosEm(QStringLiteral("VENDA")).isEmpty());
    EXPECT_TRUE(arquivosEm(QStringLiteral("CANCELADO")).isEmpty());
    // A refused sale leaves the loaded CFe as it was.
    EXPECT_EQ(m_driver.CFe().XmlText(), QByteArray("<CFe/>"));
}

TEST_F(Documentos, SwitchesOffKeepNothing)
{
    m_driver.ConfigArquivos.SalvarEnvio = false;
    m_driver.ConfigArquivos.SalvarCFe = false;
    m_driver.ConfigArquivos.SalvarCFeCanc = false;
    m_roteiro.enfileira(respostaReal(QStringLiteral("enviardadosvenda/respostas-de-sucesso.txt"), 0)
                            .replace("123456|", "{sessao}|"));
    m_driver.EnviarDadosVenda();
    m_roteiro.enfileira(
        respostaReal(QStringLiteral("cancelarultimavenda/respostas-de-sucesso.txt"), 0)
            .replace("123456|", "{sessao}|"));
    m_driver.CancelarUltimaVenda(kChave, "<CFeCanc/>");
    // With saving off, the returned cancellation is still parsed; its key is the Id without the
    // prefix.
    EXPECT_EQ(m_driver.CFeCanc().Chave(),
              QStringLiteral("35150908723218000186599000040190000378585470"));
    for (const char* nome : {"ENVIADO", "VENDA", "CANCELADO"})
        EXPECT_FALSE(QFileInfo::exists(pasta(QLatin1String(nome)))) << nome;
    // No save line appears in the log either.
    EXPECT_TRUE(textosDoLog().filter(QStringLiteral("Gravando")).isEmpty());
}

TEST_F(Documentos, AFileThatCannotBeWrittenStopsTheSaleBeforeTheCall)
{
    // A plain file stands where the folder should be, so saving the request fails.
    escreveArquivo(m_base.arquivo(QStringLiteral("ocupado")), "a file, not a folder");
    m_driver.ConfigArquivos.PastaEnvio = m_base.arquivo(QStringLiteral("ocupado"));
    m_driver.CFe().LoadFromXml("<CFe/>");
    // Because the request is saved before the call, the failure stops the sale before the library
    // and leaves nothing in flight.
    EXPECT_THROW(m_driver.EnviarDadosVenda(), ESatErro);
    EXPECT_FALSE(m_driver.AguardandoResposta());
    EXPECT_TRUE(m_roteiro.chamadas().isEmpty());
    // The log still closes with the bare session line.
    EXPECT_EQ(textosDoLog().last(),
              QStringLiteral("NumeroSessao: %1").arg(m_driver.numeroSessao()));
}

TEST_F(Documentos, FolderLevels)
{
    const QDate data(2024, 3, 5);
    struct Caso {
        QString configurada;
        bool mes, ano, dia, cnpj, modelo;
        QString esperada;
    };
    const QString raiz = m_base.caminho();
    // Trailing slashes or a trailing backslash are ignored, and an empty root falls back to a
    // folder named after the kind under the base folder. Year, month and day give nested levels,
    // and CNPJ and model add the number's digits and "SAT" before the date levels.
    const Caso casos[] = {
        {raiz + QStringLiteral("/VENDA"), true, false, false, false, false,
         raiz + QStringLiteral("/VENDA/202403")},
        {raiz + QStringLiteral("/VENDA//"), true, false, false, false, false,
         raiz + QStringLiteral("/VENDA/202403")},
        {raiz + QStringLiteral("/VENDA\\"), false, false, false, false, false,
         raiz + QStringLiteral("/VENDA")},
        {QString(), true, false, false, false, false, raiz + QStringLiteral("/VENDA/202403")},
        {raiz + QStringLiteral("/V"), true, true, true, false, false,
         raiz + QStringLiteral("/V/2024/03/05")},
        {raiz + QStringLiteral("/V"), false, true, false, false, false,
         raiz + QStringLiteral("/V/2024")},
        {raiz + QStringLiteral("/V"), true, false, false, true, true,
         raiz + QStringLiteral("/V/08723218000186/SAT/202403")},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.configurada.toStdString());
        TSatConfigArquivos arquivos;
        arquivos.SepararPorMes = caso.mes;
        arquivos.SepararPorAno = caso.ano;
        arquivos.SepararPorDia = caso.dia;
        arquivos.SepararPorCNPJ = caso.cnpj;
        arquivos.SepararPorModelo = caso.modelo;
        // Expected paths are cleaned and made native, matching the form the function returns.
        EXPECT_EQ(GravacaoSat::pasta(caso.configurada, QStringLiteral("VENDA"), data, arquivos,
                                     QStringLiteral("08.723.218/0001-86")),
                  QDir::toNativeSeparators(QDir::cleanPath(caso.esperada)))
            << caso.configurada.toStdString();
    }
}

TEST_F(Documentos, ExtractedDeviceLogIsWrittenAsLines)
{
    const QString destino = m_base.arquivo(QStringLiteral("logSAT.txt"));
    const QByteArray real = respostaReal(QStringLiteral("extrairlogs/respostas-de-sucesso.txt"), 0)
                                .replace("123456|", "{sessao}|");
    struct Caso {
        QByteArray resposta;
        QByteArray arquivo;
    };
    // Lines of a real log are written with CRLF, a lone LF becomes CRLF and empty lines are kept.
    // An answer with no content, or with a non-success code, leaves an empty file.
    const Caso casos[] = {
        {real, "20190620125201|SAT-SEFAZ|erro|Erro ao transmitir lote para a SEFAZ\r\n"
               "20190620125210|AC-SAT|info|Recebida mensagem referente fun\xc3\xa7\xc3\xa3o "
               "TesteFimAFim\r\n"
               "20190620125218|SAT|erro|Erro ao gerar certificado\r\n"},
        {"{sessao}|15000|ok|||" + QByteArray("um\r\ndois\n\ntres\n").toBase64(),
         "um\r\ndois\r\n\r\ntres\r\n"},
        {"{sessao}|15000|ok||", ""},
        {"{sessao}|15002|Transferência em andamento|||" + QByteArray("x").toBase64(), ""},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.resposta.toStdString());
        // The target already has content, so each case shows it being replaced, even by nothing.
        escreveArquivo(destino, "conteúdo anterior");
        m_roteiro.enfileira(caso.resposta);
        m_driver.ExtrairLogs(destino);
        EXPECT_EQ(conteudoDoArquivo(destino), caso.arquivo) << caso.resposta.left(40).toStdString();
        EXPECT_TRUE(QFileInfo::exists(destino));
    }
    // A destination in a missing folder throws instead of failing without notice.
    EXPECT_THROW(m_driver.ExtrairLogs(m_base.arquivo(QStringLiteral("sem-pasta/log.txt"))),
                 ESatErro);
}

} // namespace
