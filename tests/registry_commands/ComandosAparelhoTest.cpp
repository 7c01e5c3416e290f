/*
 * Drives each device command of TComandosAparelho against the fixture's emulated device, checking
 * what it shows the operator, what it raises and which calls reach the device. A parameterized
 * suite runs the same guard checks for the six commands in kComandos: no serial, a device test in
 * progress, a lock held elsewhere, an inactive device, and the wait cursor. Single tests then
 * check each command's own answer, often looping over cases and calling respostas.limpa() before
 * each call so that only that call's messages are counted.
 */
#include "ComandosFixture.h"
#include "common/Erro.h"
#include "config/HelperIni.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <functional>

using namespace Qt::StringLiterals;
using Mensagens::Tipo;

namespace
{

using Comando = void (TComandosAparelho::*)(const QString&);

// Pairs a test-name suffix with a pointer to the command, so that one table drives every
// parameterized test.
struct CasoComando {
    const char* nome;
    Comando comando;
};

const CasoComando kComandos[] = {
    {"ConsultarStatus", &TComandosAparelho::doConsultaStatus},
    {"StatusOperacional", &TComandosAparelho::doStatusOperacional},
    {"TesteFimAFim", &TComandosAparelho::doTesteFimAFim},
    {"ExtrairLog", &TComandosAparelho::doExtraiLog},
    {"Ativar", &TComandosAparelho::doAtiva},
    {"AssociarAssinatura", &TComandosAparelho::doAssociaAssinatura},
};

// gtest appends the returned name to each instantiated test, as in
// Comandos/CadaComando.WithNoDeviceSelectedIsRefusedBeforeTheDriverIsTouched/Ativar.
std::string nomeDoComando(const ::testing::TestParamInfo<CasoComando>& info)
{
    return info.param.nome;
}

// The message of whatever aAcao raises; empty when it raises nothing.
QString falhaDe(const std::function<void()>& aAcao)
{
    // Only std::exception and its subclasses are turned into a message; anything else propagates
    // out of the test.
    try {
        aAcao();
    } catch (const std::exception& e) {
        return mensagemDe(e);
    }
    return {};
}

class CadaComando : public ComandosComAparelho, public ::testing::WithParamInterface<CasoComando>
{
protected:
    // Calls the command chosen by this instance's parameter on the fixture's comandos object.
    void executa(const QString& aNumeroSerie)
    {
        (comandos.get()->*GetParam().comando)(aNumeroSerie);
    }
};

} // namespace

TEST_P(CadaComando, WithNoDeviceSelectedIsRefusedBeforeTheDriverIsTouched)
{
    // The driver is configured and the device log erased first, so the empty funcoesChamadas
    // checked below can only mean the refused command reached no recorded function.
    modSat->doConfiguraSAT(kSerie);
    aparelho.apagaLog();
    // A null serial and one made only of blanks are both refused, each with exactly one error
    // message.
    for (const QString& serie : {QString(), u"   "_s}) {
        respostas.limpa();
        executa(serie);
        ASSERT_EQ(respostas.mostradas().size(), 1);
        EXPECT_EQ(respostas.mostradas()[0].tipo, Tipo::Erro);
        EXPECT_EQ(respostas.mostradas()[0].texto,
                  u"Selecione um Aparelho gravado antes de executar o comando !"_s);
    }
    EXPECT_EQ(funcoesChamadas(), QStringList());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_P(CadaComando, WhileADeviceTestRunIsInProgressIsRefused)
{
    // With the fixture's test-in-progress flag set, the command must refuse before the driver is
    // initialized, so Inicializado() stays false.
    testeEmAndamento = true;
    executa(kSerie);
    ASSERT_EQ(respostas.mostradas().size(), 1);
    EXPECT_EQ(respostas.mostradas()[0].tipo, Tipo::Erro);
    EXPECT_EQ(respostas.mostradas()[0].texto,
              u"É necessário aguardar o fim do Teste dos Aparelhos !"_s);
    EXPECT_EQ(funcoesChamadas(), QStringList());
    EXPECT_FALSE(modSat->satDriver.Inicializado());
}

TEST_P(CadaComando, WhileAnotherHolderHasTheDevicesLockIsRefusedAndRunsOnceItIsFree)
{
    {
        // A monitor's pass or worker holds it while it uses the device.
        const std::optional<TTravaDoAparelho> outro = TTravaDoAparelho::tenta(kSerie);
        // The lock lives in this block's optional, and leaving the block destroys it and frees the
        // serial for the second attempt.
        ASSERT_TRUE(outro.has_value());
        executa(kSerie);
        ASSERT_EQ(respostas.mostradas().size(), 1);
        EXPECT_EQ(respostas.mostradas()[0].tipo, Tipo::Erro);
        EXPECT_EQ(respostas.mostradas()[0].texto,
                  u"O Aparelho Série 900004019 está em uso por outro processo; tente de novo em "
                  "instantes !"_s);
        EXPECT_EQ(funcoesChamadas(), QStringList());
        EXPECT_FALSE(modSat->satDriver.Inicializado());
    }
    respostas.limpa();
    // A save file is answered in advance so that ExtrairLog, which otherwise stops before calling
    // the device, runs through like the other commands.
    respostas.escolheArquivo(diretorio.arquivo(u"log.txt"_s));
    EXPECT_EQ(falhaDe([this] { executa(kSerie); }), QString());
    EXPECT_NE(funcoesChamadas(), QStringList());
    // The command let the lock go when it ended.
    EXPECT_TRUE(TTravaDoAparelho::tenta(kSerie).has_value());
}

TEST_P(CadaComando, OnAnInactiveDeviceFailsWithTheNotFoundMessage)
{
    // Marking the fixture's device row inactive makes each command stop with the not-found message
    // before any driver call.
    banco.executa(u"UPDATE TB_APARELHO_SAT SET STATUS = 'I' WHERE ID = :ID"_s,
                  {{u"ID"_s, idDoAparelho}});
    const QString esperada = u"Aparelho 900004019 não encontrado !"_s;
    const QString falha = falhaDe([this] { executa(kSerie); });
    if (GetParam().comando == &TComandosAparelho::doTesteFimAFim) {
        // The end-to-end test is the one command that shows its own failures.
        EXPECT_EQ(falha, QString());
        ASSERT_EQ(respostas.mostradas().size(), 1);
        EXPECT_EQ(respostas.mostradas()[0].tipo, Tipo::Erro);
        EXPECT_EQ(respostas.mostradas()[0].texto, esperada);
    } else {
        // The other five commands raise the message instead and show nothing.
        EXPECT_EQ(falha, esperada);
        EXPECT_TRUE(respostas.mostradas().isEmpty());
    }
    EXPECT_EQ(funcoesChamadas(), QStringList());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_P(CadaComando, KeepsTheWaitCursorUpWhileTheDeviceWorks)
{
    respostas.escolheArquivo(diretorio.arquivo(u"log.txt"_s));
    EXPECT_EQ(falhaDe([this] { executa(kSerie); }), QString());
    // For every command except ConsultarStatus, at least one driver call must be recorded in
    // cursoresNasChamadas, and each recorded call must have happened under the wait cursor.
    // Afterwards no override cursor may remain.
    if (GetParam().comando != &TComandosAparelho::doConsultaStatus) {
        ASSERT_FALSE(cursoresNasChamadas.isEmpty());
        for (const Qt::CursorShape cursor : cursoresNasChamadas)
            EXPECT_EQ(cursor, Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Instantiates each CadaComando test once per entry of kComandos, six times in all.
INSTANTIATE_TEST_SUITE_P(Comandos, CadaComando, ::testing::ValuesIn(kComandos), nomeDoComando);

TEST_F(ComandosComAparelho, ConsultarStatusShowsTheMessageAsInformationOnlyWhenTheDeviceIsFree)
{
    struct Caso {
        bool ocupado;
        int codigo;
        Tipo tipo;
        QString mensagem;
    };
    // A free device is expected to answer 8000, shown as information, and a busy one 8098, shown
    // as an error.
    const Caso casos[] = {{false, 8000, Tipo::Informacao, u"SAT em operação"_s},
                          {true, 8098, Tipo::Erro, u"SAT em processamento. Tente novamente."_s}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        ConfiguracaoEmulador configuracao = aparelho.configuracao();
        configuracao.ocupado = c.ocupado;
        aparelho.altera(configuracao);
        respostas.limpa();

        comandos->doConsultaStatus(kSerie);

        const TSatResposta& resposta = modSat->satDriver.Resposta();
        EXPECT_EQ(resposta.codigoDeRetorno, c.codigo);
        ASSERT_EQ(respostas.mostradas().size(), 1);
        EXPECT_EQ(respostas.mostradas()[0].tipo, c.tipo);
        EXPECT_EQ(respostas.mostradas()[0].texto, c.mensagem);
    }
    // The device log is not erased between cases, so it holds one ConsultarSAT call per case.
    EXPECT_EQ(chamadasAoAparelho(u"ConsultarSAT"_s).size(), 2);
}

TEST_F(ComandosComAparelho, StatusOperacionalShowsTheDevicesReport)
{
    // The clock is read two seconds on either side of the call, so the device's own timestamp is
    // checked against a window that allows for small delays.
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-2);
    comandos->doStatusOperacional(kSerie);
    const QDateTime depois = QDateTime::currentDateTime().addSecs(2);

    ASSERT_EQ(modSat->satDriver.Resposta().RetornoLst.size(), 28);
    ASSERT_EQ(respostas.mostradas().size(), 1);
    EXPECT_EQ(respostas.mostradas()[0].tipo, Tipo::Informacao);
    const QString texto = respostas.mostradas()[0].texto;
    EXPECT_FALSE(texto.endsWith(u'\n'));
    // Report lines are joined by CRLF with no trailing break. Each line is a label padded with
    // dots to fifteen characters followed by ": ", so mid(17) keeps only the value, as in
    // "DH_ATUAL.......: " followed by the date and time.
    const QStringList linhas = texto.split(u"\r\n"_s);
    ASSERT_EQ(linhas.size(), 17) << texto.toStdString();
    EXPECT_EQ(linhas[0], u"NSERIE.........: 900004019"_s);
    EXPECT_EQ(linhas[2], u"STATUS_LAN.....: CONECTADO"_s);

    const QDateTime atual = QDateTime::fromString(linhas[6].mid(17), u"dd/MM/yyyy HH:mm:ss"_s);
    EXPECT_TRUE(linhas[6].startsWith(u"DH_ATUAL.......: "_s));
    ASSERT_TRUE(atual.isValid()) << linhas[6].toStdString();
    EXPECT_GE(atual, antes);
    EXPECT_LE(atual, depois);
    // The certificate lines must hold a bare dd/MM/yyyy date with no time.
    const QRegularExpression soData(u"^\\d\\d/\\d\\d/\\d{4}$"_s);
    EXPECT_TRUE(linhas[14].startsWith(u"CERT_EMISSAO...: "_s));
    EXPECT_TRUE(soData.match(linhas[14].mid(17)).hasMatch()) << linhas[14].toStdString();
    EXPECT_TRUE(linhas[15].startsWith(u"CERT_VENCIMENTO: "_s));
    EXPECT_TRUE(soData.match(linhas[15].mid(17)).hasMatch()) << linhas[15].toStdString();
    EXPECT_EQ(linhas[16], u"ESTADO_OPERACAO: DESBLOQUEADO"_s);
}

TEST_F(ComandosComAparelho, StatusOperacionalAfterAnotherAnswerShowsTheDevicesMessage)
{
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        int codigo;
        QString mensagem;
    };
    // A busy device gives 10098. A pronta configuration with the stored activation code replaced
    // by 11111111 gives 10001. Both must be shown as an error that carries none of the report.
    const Caso casos[] = {
        {"ocupado",
         [this] {
             ConfiguracaoEmulador configuracao = aparelho.configuracao();
             configuracao.ocupado = true;
             aparelho.altera(configuracao);
         },
         10098, u"SAT em processamento. Tente novamente."_s},
        {"codigo de ativacao errado",
         [this] {
             aparelho.altera(ConfiguracaoEmulador::pronta());
             banco.executa(u"UPDATE TB_APARELHO_SAT SET CODIGO_ATIVACAO = '11111111'"_s);
         },
         10001, u"Código de ativação inválido"_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        c.prepara();
        respostas.limpa();

        comandos->doStatusOperacional(kSerie);

        EXPECT_EQ(modSat->satDriver.Resposta().codigoDeRetorno, c.codigo);
        ASSERT_EQ(respostas.mostradas().size(), 1);
        EXPECT_EQ(respostas.mostradas()[0].tipo, Tipo::Erro);
        EXPECT_EQ(respostas.mostradas()[0].texto, c.mensagem);
        // The absence of NSERIE shows that no report lines were built for a failed answer.
        EXPECT_FALSE(respostas.mostradas()[0].texto.contains(u"NSERIE"_s));
    }
}

TEST_F(ComandosComAparelho, TesteFimAFimTellsWhetherTheDeviceTookTheTestSale)
{
    struct Caso {
        bool ocupado;
        Tipo tipo;
        QString texto;
    };
    // A free device gets the success text as information, and a busy one gets the failure text as
    // an error.
    const Caso casos[] = {{false, Tipo::Informacao, u"Teste Fim a Fim enviado com sucesso !"_s},
                          {true, Tipo::Erro, u"Não foi possível enviar o Teste Fim a Fim !"_s}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ocupado ? "busy" : "free");
        ConfiguracaoEmulador configuracao = aparelho.configuracao();
        configuracao.ocupado = c.ocupado;
        aparelho.altera(configuracao);
        respostas.limpa();

        comandos->doTesteFimAFim(kSerie);

        ASSERT_EQ(respostas.mostradas().size(), 1);
        EXPECT_EQ(respostas.mostradas()[0].tipo, c.tipo);
        EXPECT_EQ(respostas.mostradas()[0].texto, c.texto);
    }
    // Both cases reach the device, with one TesteFimAFim call each.
    EXPECT_EQ(chamadasAoAparelho(u"TesteFimAFim"_s).size(), 2);
}

TEST_F(ComandosComAparelho, TesteFimAFimShowsALibraryThatCannotBeLoaded)
{
    // The library path points into a folder that does not exist under the devices folder, so
    // loading fails and the message names that full path.
    const QString caminho = pastaDosAparelhos.arquivo(u"nenhum/libsat.so"_s);
    banco.executa(u"UPDATE TB_APARELHO_SAT SET CAMINHO_DLL = :C"_s, {{u"C"_s, caminho}});

    comandos->doTesteFimAFim(kSerie);

    ASSERT_EQ(respostas.mostradas().size(), 1);
    EXPECT_EQ(respostas.mostradas()[0].tipo, Tipo::Erro);
    EXPECT_EQ(respostas.mostradas()[0].texto, u"Arquivo não encontrado: "_s + caminho);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ComandosComAparelho, ExtrairLogWritesTheDecodedDeviceLogToTheChosenFile)
{
    // A status query first leaves a known line in the device log, and that same line must appear
    // in the extracted file.
    comandos->doConsultaStatus(kSerie);
    const QString consulta = chamadasAoAparelho(u"ConsultarSAT"_s).value(0);
    ASSERT_FALSE(consulta.isEmpty());
    respostas.limpa();
    const QString arquivo = diretorio.arquivo(u"logSAT.txt"_s);
    respostas.escolheArquivo(arquivo);

    comandos->doExtraiLog(kSerie);

    ASSERT_EQ(respostas.mostradas().size(), 1);
    // The save dialog is recorded as a SalvarArquivo answer whose text is the suggested file name.
    EXPECT_EQ(respostas.mostradas()[0].tipo, Tipo::SalvarArquivo);
    EXPECT_EQ(respostas.mostradas()[0].texto, u"logSAT.txt"_s);
    EXPECT_EQ(modSat->satDriver.Resposta().codigoDeRetorno, 15000);
    const QString conteudo = QString::fromUtf8(conteudoDoArquivo(arquivo));
    EXPECT_TRUE(conteudo.contains(consulta)) << conteudo.toStdString();
    EXPECT_TRUE(conteudo.endsWith(u"\r\n"_s));
}

TEST_F(ComandosComAparelho, ExtrairLogCancelledWritesNothingAndAnotherAnswerWritesAnEmptyFile)
{
    // With no file chosen the command never reaches ExtrairLogs, yet the driver is already
    // initialized, so setup happens before the save dialog.
    comandos->doExtraiLog(kSerie);
    EXPECT_TRUE(chamadasAoAparelho(u"ExtrairLogs"_s).isEmpty());
    EXPECT_TRUE(modSat->satDriver.Inicializado());

    ConfiguracaoEmulador configuracao = aparelho.configuracao();
    configuracao.ocupado = true;
    aparelho.altera(configuracao);
    const QString arquivo = diretorio.arquivo(u"vazio.txt"_s);
    // The file starts with old content so the test can show that a busy answer, code 15098,
    // truncates it to empty rather than leaving it untouched.
    escreveArquivo(arquivo, "conteudo anterior");
    respostas.limpa();
    respostas.escolheArquivo(arquivo);

    comandos->doExtraiLog(kSerie);

    EXPECT_EQ(modSat->satDriver.Resposta().codigoDeRetorno, 15098);
    ASSERT_TRUE(QFile::exists(arquivo));
    EXPECT_EQ(conteudoDoArquivo(arquivo), QByteArray());
    ASSERT_EQ(respostas.mostradas().size(), 1);
    EXPECT_EQ(respostas.mostradas()[0].tipo, Tipo::SalvarArquivo);
}

TEST_F(ComandosComAparelho, AssociarAssinaturaSendsBothCnpjsAsTwentyEightDigitsAndShowsNothing)
{
    struct Caso {
        QString cnpjSw; // null: the key is absent
        QString digitos;
    };
    // The first fourteen digits follow the configured software-house key with its punctuation
    // removed, so 16.716.114/0001-72 becomes 16716114000172. With the key absent the command uses
    // 39061528400040. The last fourteen digits, 08723218000186, are the same in both cases.
    const Caso casos[] = {
        {u"16.716.114/0001-72"_s, u"1671611400017208723218000186"_s},
        {QString(), u"3906152840004008723218000186"_s},
    };
    const QString assinatura = u"SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT"_s;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cnpjSw.toStdString());
        if (c.cnpjSw.isNull()) {
            removeConfiguracao(ChavesIni::kCnpjSw);
            // Reading with a sentinel default confirms that the key is really gone from the
            // configuration section.
            ASSERT_EQ(THelperIni::doLeString(ChavesIni::kSecaoConfiguracao, ChavesIni::kCnpjSw,
                                             u"<ausente>"_s),
                      u"<ausente>"_s);
        } else
            configura(ChavesIni::kCnpjSw, c.cnpjSw);
        // Erasing the device log for each case makes the single AssociarAssinatura call found
        // below belong to this case.
        aparelho.apagaLog();

        comandos->doAssociaAssinatura(kSerie);

        const QStringList chamadas = chamadasAoAparelho(u"AssociarAssinatura"_s);
        ASSERT_EQ(chamadas.size(), 1);
        EXPECT_TRUE(chamadas[0].contains(u"CNPJvalue="_s + c.digitos + u", assinaturaCNPJs="_s +
                                         assinatura + u')'))
            << chamadas[0].toStdString();
        // The command shows no message at all.
        EXPECT_TRUE(respostas.mostradas().isEmpty());
    }
}

TEST_F(ComandosComAparelhoNovo, AtivarSendsSubCommandOneTheSoftwareHouseCnpjAndState35)
{
    struct Caso {
        QString cnpjSw; // null: the key is absent
        QString digitos;
    };
    // With the key absent Ativar sends 39061528400040; with it set, the punctuation is stripped,
    // so 08.723.218/0001-86 becomes 08723218000186.
    const Caso casos[] = {
        {QString(), u"39061528400040"_s},
        {u"08.723.218/0001-86"_s, u"08723218000186"_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cnpjSw.toStdString());
        if (c.cnpjSw.isNull()) {
            removeConfiguracao(ChavesIni::kCnpjSw);
            ASSERT_EQ(THelperIni::doLeString(ChavesIni::kSecaoConfiguracao, ChavesIni::kCnpjSw,
                                             u"<ausente>"_s),
                      u"<ausente>"_s);
        } else
            configura(ChavesIni::kCnpjSw, c.cnpjSw);
        aparelho.altera(ConfiguracaoEmulador());
        aparelho.apagaLog();
        respostas.limpa();

        comandos->doAtiva(kSerie);

        const QStringList chamadas = chamadasAoAparelho(u"AtivarSAT"_s);
        ASSERT_EQ(chamadas.size(), 1);
        // The activation code appears in the recorded call masked as eight asterisks.
        EXPECT_TRUE(chamadas[0].contains(u"subComando=1, codigoDeAtivacao=********, CNPJ="_s +
                                         c.digitos + u", cUF=35)"_s))
            << chamadas[0].toStdString();
        // The whole answer, every field as the device sent it, whatever its code.
        ASSERT_EQ(respostas.mostradas().size(), 1);
        EXPECT_EQ(respostas.mostradas()[0].tipo, Tipo::Informacao);
        EXPECT_EQ(respostas.mostradas()[0].texto, modSat->satDriver.RespostaComando());
        EXPECT_EQ(respostas.mostradas()[0].texto, modSat->satDriver.Resposta().RetornoStr);
        EXPECT_GE(respostas.mostradas()[0].texto.count(u'|'), 4);
    }
}

TEST_F(ComandosComAparelhoNovo, AtivarShowsARefusalToo)
{
    // A software-house CNPJ of 08723218000187 makes the emulated device refuse with 4002, which
    // appears zero-padded as 04002 between pipes in the shown answer. The refusal is still shown
    // as information.
    configura(ChavesIni::kCnpjSw, u"08723218000187"_s);

    comandos->doAtiva(kSerie);

    EXPECT_EQ(modSat->satDriver.Resposta().codigoDeRetorno, 4002);
    ASSERT_EQ(respostas.mostradas().size(), 1);
    EXPECT_EQ(respostas.mostradas()[0].tipo, Tipo::Informacao);
    EXPECT_TRUE(respostas.mostradas()[0].texto.contains(u"|04002|"_s))
        << respostas.mostradas()[0].texto.toStdString();
}
