/*
 * Drives the SAT driver through the fixture's scripted library and checks each command's
 * behaviour. It covers refusal while no library is bound, refusal of a nested command, cleanup
 * when a call throws, the exact command and answer lines in the log, how arguments are prepared,
 * how answers are decoded and how session numbers are drawn. Each test queues answers with
 * enfileira, where "{sessao}" becomes the session the driver chose. It then runs commands and
 * reads back the recorded calls (chamadas, argumentos) and the log texts. Inicializar must run
 * before any command can reach the library.
 */
#include "AmbienteDriver.h"
#include "common/CodePage.h"
#include "sat/driver/TextoSat.h"

#include <QDir>
#include <functional>
#include <set>

namespace
{

using Comando = DriverComRoteiro;

// A cancellation key in the accepted form: the "CFe" prefix followed by 44 digits.
const QString kChave = QStringLiteral("CFe35150908723218000186599000040190000360539948");

// Reads the driver's current session, so call it only after the command whose log lines are being
// checked.
QString sessao(const TSatDriver& driver)
{
    return QString::number(driver.numeroSessao());
}

TEST_F(Comando, EveryOperationNeedsTheLibraryBound)
{
    // Every library command with plausible arguments; since Inicializar is never called, none of
    // them may reach the library.
    const std::function<void()> operacoes[] = {
        [this] { m_driver.EnviarDadosVenda(); },
        [this] { m_driver.CancelarUltimaVenda(kChave, "<CFeCanc/>"); },
        [this] { m_driver.ConsultarSAT(); },
        [this] { m_driver.TesteFimAFim("<CFe/>"); },
        [this] { m_driver.ConsultarStatusOperacional(); },
        [this] { m_driver.ExtrairLogs(m_base.arquivo(QStringLiteral("log.txt"))); },
        [this] { m_driver.AtivarSAT(1, QStringLiteral("1"), 35); },
        [this] { m_driver.AssociarAssinatura(QStringLiteral("1"), QStringLiteral("a")); },
        [this] { m_driver.ConsultarNumeroSessao(1); },
    };
    for (const auto& operacao : operacoes) {
        try {
            operacao();
            // Reaching this line means the command returned normally, which counts as a failure.
            ADD_FAILURE() << "a command ran without a library";
        } catch (const ESatErro& erro) {
            EXPECT_EQ(erro.mensagem(), QStringLiteral("SAT não foi inicializado corretamente"));
        }
        // A refused command must not stay marked as in flight, or every later command would be
        // refused as busy.
        EXPECT_FALSE(m_driver.AguardandoResposta());
    }
    // A refused ExtrairLogs must not create its target file.
    EXPECT_FALSE(QFile::exists(m_base.arquivo(QStringLiteral("log.txt"))));
}

TEST_F(Comando, ASecondCommandInFlightIsRefusedWithoutDisturbingTheFirst)
{
    m_driver.Inicializar();
    m_driver.CFe().LoadFromXml("<CFe/>");
    QString recusa;
    int sessaoEmCurso = -1;
    // The activation-code callback runs while EnviarDadosVenda is already in flight, so a command
    // issued from inside it meets a busy driver.
    m_driver.OnGetcodigoDeAtivacao = [&](QByteArray& chave) {
        chave = "12345678";
        sessaoEmCurso = m_driver.numeroSessao();
        EXPECT_TRUE(m_driver.AguardandoResposta());
        try {
            // The nested command must throw instead of replacing the outer command's session or
            // answer.
            m_driver.ConsultarSAT();
        } catch (const ESatErro& erro) {
            recusa = erro.mensagem();
        }
    };
    // Only one answer is queued, so the nested ConsultarSAT must not consume it.
    m_roteiro.enfileira("{sessao}|06010|1999|Rejeição|||");
    m_driver.EnviarDadosVenda();

    // The refusal names the outer command's session; for example, session 4321 gives "...sessão
    // 4321".
    EXPECT_EQ(
        recusa,
        QStringLiteral("SAT ocupado!\r\nAguardando resposta da sessão %1").arg(sessaoEmCurso));
    // The outer session and its answer survive the refused nested call.
    EXPECT_EQ(m_driver.numeroSessao(), sessaoEmCurso);
    EXPECT_EQ(m_driver.Resposta().numeroSessao, sessaoEmCurso);
    EXPECT_EQ(m_driver.Resposta().codigoDeRetorno, 6010);
    EXPECT_FALSE(m_driver.AguardandoResposta());
    // Only the outer command reached the library.
    ASSERT_EQ(m_roteiro.chamadas().size(), 1);
    EXPECT_TRUE(m_roteiro.chamadas().front().startsWith("EnviarDadosVenda|"));
}

TEST_F(Comando, TheFinishRunsWhenTheCallFails)
{
    m_driver.Inicializar();
    // A successful first call leaves a non-empty answer, so the test can later see it cleared.
    m_driver.ConsultarSAT();
    ASSERT_EQ(m_driver.Resposta().codigoDeRetorno, 8000);
    // Throwing from the callback makes the command fail after its session and command log line
    // exist but before the library is called, as the call count below shows.
    m_driver.OnGetcodigoDeAtivacao = [](QByteArray&) {
        throw EVorantis(QStringLiteral("código indisponível"));
    };
    const auto antes = textosDoLog().size();
    try {
        m_driver.ConsultarStatusOperacional();
        ADD_FAILURE() << "the failure did not come out";
    } catch (const EVorantis& erro) {
        EXPECT_EQ(erro.mensagem(), QStringLiteral("código indisponível"));
    }
    // Even on failure the command leaves the in-flight state, and the earlier answer is cleared to
    // empty text and code 0.
    EXPECT_FALSE(m_driver.AguardandoResposta());
    EXPECT_EQ(m_driver.RespostaComando(), QString());
    EXPECT_EQ(m_driver.Resposta().RetornoStr, QString());
    EXPECT_EQ(m_driver.Resposta().codigoDeRetorno, 0);
    // The log gets the command line and then a bare session line, the same closing line that an
    // empty answer produces.
    EXPECT_EQ(textosDoLog().mid(antes),
              QStringList({QStringLiteral("NumeroSessao: %1 - Comando: ConsultarStatusOperacional")
                               .arg(sessao(m_driver)),
                           QStringLiteral("NumeroSessao: %1").arg(sessao(m_driver))}));
    EXPECT_EQ(m_roteiro.chamadas().size(), 1);

    try {
        // The callback's own exception must come out here, not an error raised from inspecting the
        // empty answer.
        m_driver.ConsultarNumeroSessao(77);
        ADD_FAILURE() << "the failure did not come out";
    } catch (const EVorantis& erro) {
        EXPECT_EQ(erro.mensagem(), QStringLiteral("código indisponível"))
            << "the empty answer was taken for a session mismatch";
    }
    EXPECT_EQ(m_roteiro.chamadas().size(), 1);

    // Clearing the callback falls back to the default activation code, and the scripted library
    // answers this command with 10000.
    m_driver.OnGetcodigoDeAtivacao = {};
    m_driver.ConsultarStatusOperacional();
    EXPECT_EQ(m_driver.Resposta().codigoDeRetorno, 10000);
}

TEST_F(Comando, CommandTextsInTheLog)
{
    m_driver.Inicializar();
    m_driver.CFe().LoadFromXml("<CFe><infCFe/></CFe>");
    // The declaration the driver prepends to a sale that has none, so the expected
    // EnviarDadosVenda text includes it.
    const QString declaracao = QLatin1String(TextoSat::kDeclaracaoUtf8);
    struct Caso {
        std::function<void()> executa;
        QString texto;
    };
    // Each case pairs a command with the text expected after "Comando: "; the spacing and
    // parentheses differ per command and are part of the format.
    const Caso casos[] = {
        {[this] { m_driver.ConsultarSAT(); }, QStringLiteral("ConsultarSAT")},
        {[this] { m_driver.ConsultarStatusOperacional(); },
         QStringLiteral("ConsultarStatusOperacional")},
        {[this] { m_driver.ExtrairLogs(QString()); }, QStringLiteral("ExtrairLogs")},
        {[this] { m_driver.TesteFimAFim("<CFe>teste</CFe>"); },
         QStringLiteral("TesteFimAFim(<CFe>teste</CFe> )")},
        {[this] { m_driver.ConsultarNumeroSessao(123); },
         QStringLiteral("ConsultarNumeroSessao( 123 )")},
        {[this] { m_driver.EnviarDadosVenda(); }, QStringLiteral("EnviarDadosVenda( ") +
                                                      declaracao +
                                                      QStringLiteral("<CFe><infCFe/></CFe> )")},
        {[this] {
             // The key and document are logged untrimmed: the surrounding spaces stay, while CR
             // and LF are written as \r and \n escapes.
             m_driver.CancelarUltimaVenda(
                 QStringLiteral(" CFe35150908723218000186599000040190000360539948 "),
                 " <CFeCanc/>\r\n");
         },
         // Control characters are escaped: one event, one line.
         QStringLiteral("CancelarUltimaVenda(  CFe35150908723218000186599000040190000360539948 ,  "
                        "<CFeCanc/>\\r\\n )")},
        {[this] { m_driver.AtivarSAT(1, QStringLiteral("39.061.528/0001-40"), 35); },
         QStringLiteral("AtivarSAT( 1, 39061528000140, 35 )")},
        {[this] {
             // Punctuation and the space between the two numbers are dropped, so the log shows
             // digits only; the signature text is kept as given.
             m_driver.AssociarAssinatura(QStringLiteral("39.061.528/0001-40 16716114000172"),
                                         QStringLiteral("SGR+/=="));
         },
         QStringLiteral("AssociarAssinatura( 3906152800014016716114000172, SGR+/== )")},
    };
    for (const Caso& caso : casos) {
        // The case's index in the array, so a failure points at its case.
        SCOPED_TRACE(::testing::Message() << "case " << (&caso - casos));
        // Each case gets its own answer, so the last log line can be compared exactly.
        m_roteiro.enfileira("{sessao}|99999|Resposta qualquer||");
        const auto antes = textosDoLog().size();
        caso.executa();
        const QStringList log = textosDoLog().mid(antes);
        const QString comando =
            QStringLiteral("NumeroSessao: %1 - Comando: ").arg(sessao(m_driver));
        // Filtering on the prefix ignores any other lines the command writes, and exactly one
        // command line is expected.
        const QStringList comandos = log.filter(comando);
        ASSERT_EQ(comandos.size(), 1) << caso.texto.toStdString();
        EXPECT_EQ(comandos.front(), comando + caso.texto);
        // The session appears twice: once after NumeroSessao and once as the answer's first field,
        // which "{sessao}" became.
        EXPECT_EQ(log.last(), QStringLiteral("NumeroSessao: %1 - Resposta:%1|99999|Resposta "
                                             "qualquer||")
                                  .arg(sessao(m_driver)));
    }
}

TEST_F(Comando, EmptyOrNullAnswersLogNoAnswerText)
{
    m_driver.Inicializar();
    // The empty answer and the "{nulo}" one are both run, and each must close the log with only
    // the session.
    for (const QByteArray& resposta : {QByteArray(""), QByteArray("{nulo}")}) {
        m_roteiro.enfileira(resposta);
        m_driver.ConsultarSAT();
        EXPECT_EQ(textosDoLog().last(), QStringLiteral("NumeroSessao: %1").arg(sessao(m_driver)));
        // Neither answer can be parsed, so the code stays 0 and the answer text stays empty.
        EXPECT_EQ(m_driver.Resposta().codigoDeRetorno, 0);
        EXPECT_EQ(m_driver.RespostaComando(), QString());
    }
}

TEST_F(Comando, DocumentsAreTrimmedAndSentAsUtf8WithTheDeclaration)
{
    m_driver.Inicializar();
    const QByteArray declaracao = TextoSat::kDeclaracaoUtf8;
    // The same text in the 8-bit code page and in UTF-8; documents given in the former must arrive
    // in the latter.
    const QByteArray cedilha8 = CodePage::paraCp1252(QStringLiteral("Açaí"));
    const QByteArray cedilhaUtf8 = QStringLiteral("Açaí").toUtf8();
    const QByteArray amostraCfe = amostra(QStringLiteral("cfe.xml"));
    struct Caso {
        QByteArray documento;
        QByteArray enviado;
    };
    // The cases cover several inputs. Surrounding whitespace and control characters are trimmed
    // and the declaration added. A UTF-8 declaration, in either quote style or letter case, is
    // kept. An ISO-8859-1 declaration is replaced and the body recoded. In the sample file,
    // everything before <CFe> is replaced.
    const Caso casos[] = {
        {" \r\n\t<CFe>" + cedilha8 + "</CFe>\r\n\x01 ",
         declaracao + "<CFe>" + cedilhaUtf8 + "</CFe>"},
        {"\n<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe>" + cedilhaUtf8 + "</CFe>\n",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe>" + cedilhaUtf8 + "</CFe>"},
        {"<?xml version='1.0' encoding='utf-8'?><CFe/>",
         "<?xml version='1.0' encoding='utf-8'?><CFe/>"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<CFe>" + cedilha8 + "</CFe>",
         declaracao + "<CFe>" + cedilhaUtf8 + "</CFe>"},
        {amostraCfe, declaracao + amostraCfe.mid(amostraCfe.indexOf("<CFe>")).trimmed()},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.documento.toStdString());
        m_roteiro.reinicia();
        m_driver.CFe().LoadFromXml(caso.documento);
        m_driver.EnviarDadosVenda();
        // Argument 0 is the session, 1 the activation code and 2 the document.
        const QList<QByteArray> argumentos = m_roteiro.argumentos(0);
        ASSERT_EQ(argumentos.size(), 3);
        EXPECT_EQ(argumentos[1], QByteArray("12345678"));
        EXPECT_EQ(argumentos[2], caso.enviado);

        m_roteiro.reinicia();
        // The cancellation gets the same document treatment, and its key loses the tabs, spaces
        // and line ends around it.
        m_driver.CancelarUltimaVenda(
            QStringLiteral("\t CFe35150908723218000186599000040190000360539948 \r\n"),
            caso.documento);
        const QList<QByteArray> cancelamento = m_roteiro.argumentos(0);
        // A cancellation has one more argument: the key at index 2 and the document at index 3.
        ASSERT_EQ(cancelamento.size(), 4);
        EXPECT_EQ(cancelamento[2], QByteArray("CFe35150908723218000186599000040190000360539948"));
        EXPECT_EQ(cancelamento[3], caso.enviado);
    }
}

// Unlike sales and cancellations, TesteFimAFim passes its bytes untouched: no trimming, no
// recoding and no declaration.
TEST_F(Comando, TheEndToEndTestSendsItsDocumentUnchanged)
{
    m_driver.Inicializar();
    const QByteArray documento = " <CFe>" + CodePage::paraCp1252(QStringLiteral("ç")) + "</CFe>\n";
    m_driver.TesteFimAFim(documento);
    EXPECT_EQ(m_roteiro.argumentos(0).value(2), documento);
}

TEST_F(Comando, OtherArgumentsAndTheActivationCodeAtEveryCall)
{
    m_driver.Inicializar();
    int pedidos = 0;
    // Numbering each request shows that the code is fetched afresh for every call that needs it.
    m_driver.OnGetcodigoDeAtivacao = [&pedidos](QByteArray& chave) {
        chave = "código" + QByteArray::number(++pedidos);
    };
    m_driver.AtivarSAT(2, QStringLiteral("39.061.528/0001-40"), 35);
    m_driver.AssociarAssinatura(QStringLiteral("39.061.528/0001-40"),
                                QStringLiteral("Assinatura é"));
    m_driver.ConsultarStatusOperacional();
    m_driver.ExtrairLogs(QString());
    m_driver.ConsultarNumeroSessao(4321);
    m_driver.ConsultarSAT();
    const QList<QByteArray> chamadas = m_roteiro.chamadas();
    ASSERT_EQ(chamadas.size(), 6);
    // The first recorded argument of call i, which is the session the driver chose.
    const auto s = [this](int i) {
        return m_roteiro.argumentos(i).value(0);
    };
    EXPECT_EQ(chamadas[0], "AtivarSAT|" + s(0) + "|2|código1|39061528000140|35");
    // Text arguments go to the library in the 8-bit code page, not in UTF-8.
    EXPECT_EQ(chamadas[1], "AssociarAssinatura|" + s(1) + "|código2|39061528000140|" +
                               CodePage::paraCp1252(QStringLiteral("Assinatura é")));
    EXPECT_EQ(chamadas[2], "ConsultarStatusOperacional|" + s(2) + "|código3");
    EXPECT_EQ(chamadas[3], "ExtrairLogs|" + s(3) + "|código4");
    EXPECT_EQ(chamadas[4], "ConsultarNumeroSessao|" + s(4) + "|código5|4321");
    // ConsultarSAT takes no activation code, hence five requests for six calls.
    EXPECT_EQ(chamadas[5], "ConsultarSAT|" + s(5));
    EXPECT_EQ(pedidos, 5);
}

TEST_F(Comando, AnswersAreDecodedWithTheConfiguredCodePage)
{
    m_driver.Inicializar();
    const QString mensagem = QStringLiteral("SAT em Operação");
    // Under the default configuration, answers are decoded as UTF-8.
    m_roteiro.enfileira("{sessao}|08000|" + mensagem.toUtf8() + "||");
    const QString resposta = m_driver.ConsultarSAT();
    EXPECT_EQ(resposta,
              sessao(m_driver) + QStringLiteral("|08000|") + mensagem + QStringLiteral("||"));
    EXPECT_EQ(m_driver.Resposta().mensagemRetorno, mensagem);
    // RespostaComando mirrors the raw answer text kept in Resposta.
    EXPECT_EQ(m_driver.RespostaComando(), m_driver.Resposta().RetornoStr);

    // With UTF-8 off, answer bytes are read in the 8-bit code page, so the same message must come
    // out.
    m_driver.Config.setEhUTF8(false);
    EXPECT_FALSE(m_driver.Config.EhUTF8());
    m_roteiro.enfileira("{sessao}|08000|" + CodePage::paraCp1252(mensagem) + "||");
    m_driver.ConsultarSAT();
    EXPECT_EQ(m_driver.Resposta().mensagemRetorno, mensagem);
}

TEST_F(Comando, SessionNumbersAreDrawnFromZeroTo999998)
{
    m_driver.Inicializar();
    std::set<int> sessoes;
    // Sessions are drawn from about a million values. Expecting more than 290 distinct numbers in
    // 300 draws leaves room for a few chance repeats but still catches a fixed or narrow
    // generator.
    for (int i = 0; i < 300; ++i) {
        m_driver.ConsultarSAT();
        EXPECT_GE(m_driver.numeroSessao(), 0);
        EXPECT_LE(m_driver.numeroSessao(), 999998);
        EXPECT_EQ(m_driver.Resposta().numeroSessao, m_driver.numeroSessao());
        sessoes.insert(m_driver.numeroSessao());
    }
    EXPECT_GT(sessoes.size(), 290u);
}

TEST_F(Comando, LogLinesAreStampedAndWrittenInTheEightBitCodePage)
{
    m_driver.Inicializar();
    m_roteiro.enfileira("{sessao}|08000|Operação||");
    m_driver.ConsultarSAT();
    // The raw bytes are read so that the log file's own encoding is checked.
    const QByteArray log = conteudoDoArquivo(arquivoDoLog());
    // Each line holds the fixture clock's stamp, " - ", the text and CRLF, and the accented
    // letters take one byte each.
    const QByteArray esperado =
        "15/03/24 10:20:30:456 - NumeroSessao: " + sessao(m_driver).toLatin1() +
        " - Resposta:" + sessao(m_driver).toLatin1() + "|08000|Opera\xe7\xe3o||\r\n";
    // Inicializar writes the first line of the log.
    EXPECT_TRUE(log.startsWith("15/03/24 10:20:30:456 - SAT.Inicializado\r\n"));
    EXPECT_TRUE(log.endsWith(esperado));
}

// The day's log stays open between lines; whatever happens to the file between two commands,
// the second command's lines land in the file the driver names at that moment.
TEST_F(Comando, EachLineLandsInTheFileTheDriverNamesNow)
{
    const QString doDia = arquivoDoLog();
    const QString doDiaSeguinte = m_base.arquivo(QStringLiteral("Log/SAT-20240316.log"));
    const QString guardado = m_base.arquivo(QStringLiteral("Log/guardado.log"));
    // Each case changes the file, or the driver's log name, between two commands. segundoLog is
    // where the second answer must appear, and semOSegundoComando, when set, is a file that must
    // not contain it.
    const struct {
        const char* nome;
        std::function<void()> entreOsComandos;
        QString segundoLog;
        QString semOSegundoComando;
    } casos[] = {
        {"deleted", [&] { QFile::remove(doDia); }, doDia, QString()},
        {"renamed away", [&] { QFile::rename(doDia, guardado); }, doDia, guardado},
        {"next day", [&] { m_driver.ArqLOG = doDiaSeguinte; }, doDiaSeguinte, doDia},
        {"back to the first", [&] { m_driver.ArqLOG = doDia; }, doDia, doDiaSeguinte},
    };
    m_driver.Inicializar();
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        m_roteiro.enfileira("{sessao}|08000|Primeiro||");
        m_driver.ConsultarSAT();
        caso.entreOsComandos();
        m_roteiro.enfileira("{sessao}|08000|Segundo||");
        m_driver.ConsultarSAT();
        const QString linha =
            QStringLiteral("NumeroSessao: %1 - Resposta:%1|08000|Segundo||").arg(sessao(m_driver));
        // The global reader takes a path, so any file can be checked, not only the driver's
        // current log.
        EXPECT_TRUE(::textosDoLog(caso.segundoLog).contains(linha));
        if (!caso.semOSegundoComando.isEmpty()) {
            EXPECT_FALSE(::textosDoLog(caso.semOSegundoComando).contains(linha));
        }
    }
}

TEST_F(Comando, ALogThatCannotBeWrittenStopsNothing)
{
    // This folder does not exist, so the log cannot be written, yet the command still runs and
    // answers.
    m_driver.ArqLOG = m_base.arquivo(QStringLiteral("sem-pasta/log.txt"));
    m_driver.Inicializar();
    m_driver.ConsultarSAT();
    EXPECT_EQ(m_driver.Resposta().codigoDeRetorno, 8000);
    // The driver does not create the missing folder.
    EXPECT_FALSE(QFile::exists(m_driver.ArqLOG));

    // With an empty log name nothing is written, not even in the default Log folder.
    m_driver.ArqLOG.clear();
    m_driver.ConsultarSAT();
    EXPECT_EQ(m_driver.Resposta().codigoDeRetorno, 8000);
    EXPECT_TRUE(QDir(m_base.arquivo(QStringLiteral("Log"))).isEmpty());
}

} // namespace
