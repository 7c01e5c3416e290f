/*
 * Runs the driver end to end against an emulated SAT device whose library the driver loads as it
 * would a maker's. Each test gets a new device in a folder of its own, a fixed clock, and a driver
 * that has already been set up and initialized. The test may then change the emulator's
 * configuration, call driver commands, and check the answer codes, the XML files written under the
 * base folder, and the driver's log. To look at one command's log lines, a test records the log's
 * length before the command and reads only the lines added after it.
 */
#include "AmbienteDriver.h"
#include "common/PastaBase.h"
#include "common/Relogio.h"
#include "sat/driver/TextoSat.h"
#include "support/emulador/DispositivoEmulado.h"

#include <QDir>
#include <QFileInfo>

namespace
{

// The driver against a device of the SAT emulator, loaded as a maker's library.
class DriverComEmulador : public ::testing::Test
{
protected:
    // The fields are built in the order they are declared, not in the order of the initializer
    // list. m_pastaAparelho must therefore stay declared above m_aparelho, because the device's
    // file path is taken from that folder.
    DriverComEmulador()
        : m_aparelho(m_pastaAparelho.arquivo(QStringLiteral("aparelho")),
                     ConfiguracaoEmulador::pronta())
    {
        // The clock is fixed before Inicializar, so every time the driver reads during the test
        // comes from one instant. The destructor passes a null QDateTime after DesInicializar.
        Relogio::fixaParaTestes(QDateTime::currentDateTime());
        // Points the driver at the emulated device's library before Inicializar loads it.
        preparaComoSetUp(m_driver, m_aparelho.caminhoBiblioteca());
        m_driver.Inicializar();
    }
    ~DriverComEmulador() override
    {
        m_driver.DesInicializar();
        Relogio::fixaParaTestes(QDateTime());
    }

    // Changes the configuration by read, modify, write. Fields the lambda leaves alone keep their
    // current values, so a flag set by an earlier call stays set until a later call clears it.
    void configura(const std::function<void(ConfiguracaoEmulador&)>& ajuste)
    {
        ConfiguracaoEmulador configuracao = m_aparelho.configuracao();
        ajuste(configuracao);
        m_aparelho.altera(configuracao);
    }

    // Always sends the same sample sale. Tests mostly ignore the returned text and read Resposta()
    // instead.
    QString vende()
    {
        m_driver.CFe().LoadFromXml(amostra(QStringLiteral("cfe.xml")));
        return m_driver.EnviarDadosVenda();
    }

    // Holds every line of the driver's log file. Tests slice it with mid() from a length recorded
    // before a command.
    QStringList log() const { return textosDoLog(m_driver.ArqLOG); }

    // A 2015-09-03 issue date gives "201509", the month folder under VENDA where the sale XML is
    // expected.
    static QString anoMes(const QDate& data) { return data.toString(QStringLiteral("yyyyMM")); }

    PastaBaseDeTeste m_base;
    PastaDeTeste m_pastaAparelho;
    DispositivoEmulado m_aparelho;
    TSatDriver m_driver;
};

// The check digit of an access key: weights 2 to 9 from the right, 11 minus the remainder.
int digitoVerificador(const QString& chave43)
{
    int soma = 0;
    int peso = 2;
    // Walks from the rightmost digit with weights 2, 3, …, 9, then 2 again. For "123": 3·2 + 2·3 +
    // 1·4 = 16, 16 % 11 = 5, 11 − 5 = 6.
    for (auto i = chave43.size() - 1; i >= 0; --i) {
        soma += chave43[i].digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    // A remainder of 0 or 1 would give 11 or 10, which both become 0.
    const int digito = 11 - soma % 11;
    return digito >= 10 ? 0 : digito;
}

// The expected serial, layout version and unblocked state are the values the ready-made emulator
// configuration is expected to report. The status answer is expected to split into 28 fields.
TEST_F(DriverComEmulador, QueriesAndStatus)
{
    m_driver.ConsultarSAT();
    EXPECT_EQ(m_driver.Resposta().codigoDeRetorno, 8000);
    EXPECT_EQ(m_driver.Resposta().numeroSessao, m_driver.numeroSessao());

    m_driver.ConsultarStatusOperacional();
    EXPECT_EQ(m_driver.Resposta().codigoDeRetorno, 10000);
    EXPECT_EQ(m_driver.Resposta().RetornoLst.size(), 28);
    EXPECT_EQ(m_driver.Status().NSERIE, QStringLiteral("900004019"));
    EXPECT_EQ(m_driver.Status().VER_LAYOUT, QStringLiteral("0.07"));
    EXPECT_TRUE(m_driver.Status().DH_ATUAL.isValid());
    EXPECT_EQ(m_driver.Status().ESTADO_OPERACAO, TSatEstadoOperacao::DESBLOQUEADO);
}

TEST_F(DriverComEmulador, LayoutVersionComesFromTheDevice)
{
    configura([](ConfiguracaoEmulador& c) { c.versaoLayout = QStringLiteral("0.08"); });
    m_driver.DesInicializar();
    // Zeroing the version first proves that Inicializar writes the value read from the device,
    // rather than keeping an earlier one.
    m_driver.Config.infCFe_versaoDadosEnt = 0;
    m_driver.Inicializar();
    EXPECT_DOUBLE_EQ(m_driver.Config.infCFe_versaoDadosEnt, 0.08);
}

TEST_F(DriverComEmulador, ASaleAndTheCancellationOfTheLastSale)
{
    const auto inicioVenda = log().size();
    vende();
    ASSERT_EQ(m_driver.Resposta().codigoDeRetorno, 6000)
        << m_driver.RespostaComando().toStdString();
    // An accepted sale's answer is expected to split into 12 fields. Field 9 carries "CFe" plus
    // the key, and fields are numbered from one.
    EXPECT_EQ(m_driver.Resposta().RetornoLst.size(), 12);
    const QString chave = m_driver.CFe().Chave();
    ASSERT_EQ(chave.size(), 44);
    // The 44th character of the key must be the check digit of the first 43.
    EXPECT_EQ(chave.right(1).toInt(), digitoVerificador(chave.left(43)));
    EXPECT_EQ(m_driver.Resposta().campo(9), QStringLiteral("CFe") + chave);
    EXPECT_TRUE(m_driver.CFe().XmlText().startsWith("<?xml"));
    const QDate emissao = m_driver.CFe().DataEmissao();
    ASSERT_TRUE(emissao.isValid());
    // The expected file is VENDA/<yyyyMM of issue>/AD<key>.xml under the base folder. It uses
    // native separators because the last log line of the sale is compared with this exact text.
    const QString venda = QDir::toNativeSeparators(
        PastaBase::sob({QStringLiteral("VENDA"), anoMes(emissao),
                        QStringLiteral("AD") + chave + QStringLiteral(".xml")}));
    EXPECT_EQ(conteudoDoArquivo(venda), m_driver.CFe().XmlText());
    const QStringList linhasVenda = log().mid(inicioVenda);
    EXPECT_EQ(linhasVenda.filter(QStringLiteral("  Gravando XML Venda enviado: ")).size(), 1);
    EXPECT_TRUE(linhasVenda.contains(QStringLiteral("  Inicio do Envio")));
    EXPECT_EQ(linhasVenda.last(), QStringLiteral("  Gravando XML Venda recebido: ") + venda);

    QByteArray pedido = amostra(QStringLiteral("cfecanc.xml"));
    // The sample cancellation request names a fixed key. It is replaced with this sale's key so
    // the request points at the sale just made.
    pedido.replace("CFe35150908723218000186599000040190000360539948", "CFe" + chave.toLatin1());
    const auto inicioCancelamento = log().size();
    m_driver.CancelarUltimaVenda(QStringLiteral("CFe") + chave, pedido);
    ASSERT_EQ(m_driver.Resposta().codigoDeRetorno, 7000)
        << m_driver.RespostaComando().toStdString();
    const QString chaveCanc = m_driver.CFeCanc().Chave();
    ASSERT_EQ(chaveCanc.size(), 44);
    EXPECT_NE(chaveCanc, chave);
    EXPECT_TRUE(m_driver.CFeCanc().XmlText().contains("chCanc=\"CFe" + chave.toLatin1() + '"'));
    const QStringList linhas = log().mid(inicioCancelamento);
    // A cancellation is expected to log exactly four lines. The first names the sent file and the
    // last names the received one.
    ASSERT_EQ(linhas.size(), 4);
    EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("  Gravando XML Cancelamento enviado: ")));
    // The first ':' is the one after "enviado". Skipping it and the following space leaves the
    // path, even when the path contains a drive letter.
    EXPECT_TRUE(QFileInfo::exists(linhas[0].mid(linhas[0].indexOf(u':') + 2)));
    EXPECT_TRUE(linhas[3].startsWith(QStringLiteral("  Gravando XML Cancelamento recebido: ")));
    EXPECT_TRUE(linhas[3].endsWith(QStringLiteral("ADC") + chaveCanc + QStringLiteral(".xml")));

    // The same sale cannot be cancelled twice.
    m_driver.CancelarUltimaVenda(QStringLiteral("CFe") + chave, pedido);
    EXPECT_NE(m_driver.Resposta().codigoDeRetorno, 7000);
}

TEST_F(DriverComEmulador, AnOlderSaleCannotBeCancelled)
{
    vende();
    ASSERT_EQ(m_driver.Resposta().codigoDeRetorno, 6000);
    const QString primeira = m_driver.CFe().Chave();
    vende();
    ASSERT_EQ(m_driver.Resposta().codigoDeRetorno, 6000);
    QByteArray pedido = amostra(QStringLiteral("cfecanc.xml"));
    pedido.replace("CFe35150908723218000186599000040190000360539948", "CFe" + primeira.toLatin1());
    m_driver.CancelarUltimaVenda(QStringLiteral("CFe") + primeira, pedido);
    // An older sale must be refused with some 7xxx code other than 7000. No cancellation file may
    // be left in CANCELADO.
    EXPECT_EQ(m_driver.Resposta().codigoDeRetorno / 1000, 7);
    EXPECT_NE(m_driver.Resposta().codigoDeRetorno, 7000);
    EXPECT_TRUE(QDir(PastaBase::sob({QStringLiteral("CANCELADO")})).isEmpty() ||
                !QFileInfo::exists(PastaBase::sob({QStringLiteral("CANCELADO")})));
}

TEST_F(DriverComEmulador, ARefusedSale)
{
    configura([](ConfiguracaoEmulador& c) {
        c.recusarVenda = 6010;
        c.codigoRejeicao = 1999;
    });
    vende();
    EXPECT_EQ(m_driver.Resposta().codigoDeRetorno, 6010);
    EXPECT_EQ(m_driver.Resposta().codigoDeErro, 1999);
    // A refused sale must not create the VENDA folder at all.
    EXPECT_FALSE(QFileInfo::exists(PastaBase::sob({QStringLiteral("VENDA")})));
}

TEST_F(DriverComEmulador, AWrongSessionIsRecovered)
{
    configura([](ConfiguracaoEmulador& c) { c.sessaoErradaUmaVez = 1; });
    vende();
    EXPECT_EQ(m_driver.Resposta().codigoDeRetorno, 6000);
    const QStringList linhas = log();
    const QStringList consultas = linhas.filter(QStringLiteral("   Consultando Sessao ["));
    ASSERT_EQ(consultas.size(), 1);
    // Takes the text between the first '[' and the next ']'. "   Consultando Sessao [123456]"
    // gives 123456, the session the driver asked about. The answer must carry that same session.
    const int enviada = consultas.front().section(u'[', 1).section(u']', 0, 0).toInt();
    EXPECT_EQ(m_driver.Resposta().numeroSessao, enviada);
    EXPECT_TRUE(
        linhas.contains(QStringLiteral("   Sessao [%1] recuperada com sucesso").arg(enviada)));
    EXPECT_EQ(m_driver.CFe().Chave().size(), 44);
}

TEST_F(DriverComEmulador, ALostCommandIsUnknownToTheDevice)
{
    vende();
    configura([](ConfiguracaoEmulador& c) { c.ignorarComandoUmaVez = 1; });
    try {
        m_driver.ConsultarSAT();
        ADD_FAILURE() << "a lost command was taken for an answer";
    } catch (const ESatErro& erro) {
        EXPECT_TRUE(
            erro.mensagem().startsWith(QStringLiteral("ERRO: SAT nao respondeu a sessao [")))
            << erro.mensagem().toStdString();
    }
    EXPECT_FALSE(m_driver.AguardandoResposta());
    m_driver.ConsultarSAT();
    EXPECT_EQ(m_driver.Resposta().codigoDeRetorno, 8000);
}

TEST_F(DriverComEmulador, BusyGarbageAndUndeclaredDocuments)
{
    configura([](ConfiguracaoEmulador& c) { c.ocupado = true; });
    vende();
    EXPECT_EQ(m_driver.Resposta().codigoDeRetorno, 6098);

    configura([](ConfiguracaoEmulador& c) {
        // ocupado is cleared by hand because configura keeps the previous value.
        c.ocupado = false;
        c.respostaLixo = true;
    });
    m_driver.ConsultarSAT();
    // A garbage answer yields return code 0, and its whole text becomes the message.
    EXPECT_EQ(m_driver.Resposta().codigoDeRetorno, 0);
    EXPECT_EQ(m_driver.Resposta().mensagemRetorno, m_driver.RespostaComando());

    configura([](ConfiguracaoEmulador& c) {
        c.respostaLixo = false;
        c.semDeclaracaoXml = true;
    });
    vende();
    ASSERT_EQ(m_driver.Resposta().codigoDeRetorno, 6000);
    // The emulator omits the XML declaration, but the stored XML must still begin with the
    // driver's UTF-8 declaration.
    EXPECT_TRUE(m_driver.CFe().XmlText().startsWith(TextoSat::kDeclaracaoUtf8));
}

TEST_F(DriverComEmulador, EndToEndTestAndDeviceLog)
{
    m_driver.TesteFimAFim(amostra(QStringLiteral("cfe.xml")));
    ASSERT_EQ(m_driver.Resposta().codigoDeRetorno, 9000)
        << m_driver.RespostaComando().toStdString();
    const QStringList linhas = log();
    EXPECT_EQ(linhas.filter(QStringLiteral("  Gravando XML TesteFimAFim enviado: ")).size(), 1);
    const QStringList recebidos =
        linhas.filter(QStringLiteral("  Gravando XML TesteFimAFim recebido: "));
    ASSERT_EQ(recebidos.size(), 1);
    EXPECT_TRUE(recebidos.front().endsWith(QStringLiteral("-teste.xml")));

    const QString destino = m_base.arquivo(QStringLiteral("logSAT.txt"));
    m_driver.ExtrairLogs(destino);
    ASSERT_EQ(m_driver.Resposta().codigoDeRetorno, 15000);
    const QByteArray extraido = conteudoDoArquivo(destino);
    // The extracted log must use CRLF line endings without doubling the CR on lines that already
    // had one.
    EXPECT_TRUE(extraido.endsWith("\r\n"));
    EXPECT_FALSE(extraido.contains("\r\r"));
    EXPECT_GT(extraido.count("\r\n"), 0);
}

TEST_F(DriverComEmulador, ActivationAndSignature)
{
    m_driver.AtivarSAT(1, QStringLiteral("08.723.218/0001-86"), 35);
    // The fixture's ready-made device refuses a new activation with 4003.
    EXPECT_EQ(m_driver.Resposta().codigoDeRetorno, 4003);

    PastaDeTeste outra;
    // This device is built without ConfiguracaoEmulador::pronta(), unlike the fixture's. The
    // driver is reinitialized so it loads this device's library instead.
    DispositivoEmulado novo(outra.arquivo(QStringLiteral("novo")));
    m_driver.DesInicializar();
    m_driver.NomeDLL = novo.caminhoBiblioteca();
    m_driver.Inicializar();
    m_driver.AtivarSAT(1, QStringLiteral("08.723.218/0001-86"), 35);
    EXPECT_EQ(m_driver.Resposta().codigoDeRetorno, 4000);
    m_driver.AssociarAssinatura(QStringLiteral("16.716.114/0001-72") +
                                    QStringLiteral("08723218000186"),
                                QStringLiteral("SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT"));
    EXPECT_EQ(m_driver.Resposta().codigoDeRetorno, 13000);
    // The device keeps the last 14 characters of the first argument as the taxpayer and the whole
    // second argument as the signature.
    EXPECT_EQ(novo.configuracao().cnpjContribuinte, QStringLiteral("08723218000186"));
    EXPECT_EQ(novo.configuracao().assinaturaAC,
              QStringLiteral("SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT"));
}

} // namespace
