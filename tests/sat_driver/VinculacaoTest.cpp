/*
 * Tests how Inicializar binds the SAT library and what it does around that binding. Failed loads
 * raise ESatErro with the loader's reason and leave the driver unbound, and the optional
 * ConsultarUltimaSessaoFiscal may be missing. A bare name is resolved by the system's search, and
 * repeated bind and release calls log once each and clear the answer. The satNenhum model refuses
 * to bind, the layout version is asked of the device when it is not positive, and InicializaCFe
 * passes the configuration and the signature to the sale model.
 */
#include "AmbienteDriver.h"

namespace
{

using Vinculacao = DriverComRoteiro;

TEST_F(Vinculacao, FailuresKeepTheDriverUninitialisedWithTheirMessages)
{
    PastaDeTeste pasta;
    // A file with the library's name whose content is plain text, so the loader rejects it for its
    // format.
    escreveArquivo(pasta.arquivo(QStringLiteral("SAT.DLL")), "not a library");
    const QString ausente = pasta.arquivo(QStringLiteral("ausente/SAT.DLL"));
    struct Caso {
        QString nomeDll;
        QString mensagem;
    };
    // A file that is not a library, and a bare name the system's search does not find, give the
    // loader's own reason.
    const QString naoEBiblioteca = pasta.arquivo(QStringLiteral("SAT.DLL"));
    // A missing path is reported before any load attempt. A non-library file and an unfound bare
    // name give the loader's message. A library lacking BloquearSAT names the first function it
    // could not find.
    const Caso casos[] = {
        {ausente, QStringLiteral("Arquivo não encontrado: ") + ausente},
        {naoEBiblioteca,
         QStringLiteral("Não foi possível carregar a biblioteca %1: %1: file too short")
             .arg(naoEBiblioteca)},
        {QStringLiteral("SAT.DLL"),
         QStringLiteral("Não foi possível carregar a biblioteca SAT.DLL: SAT.DLL: cannot open "
                        "shared object file: No such file or directory")},
        {bibliotecaSemBloquear(),
         QStringLiteral("Erro ao carregar a função: BloquearSAT na Biblioteca: ") +
             bibliotecaSemBloquear()},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nomeDll.toStdString());
        m_driver.NomeDLL = caso.nomeDll;
        try {
            m_driver.Inicializar();
            ADD_FAILURE() << "initialised with " << caso.nomeDll.toStdString();
        } catch (const ESatErro& erro) {
            EXPECT_EQ(erro.mensagem(), caso.mensagem);
        }
        // After any failure the driver stays unbound, and every command raises.
        EXPECT_FALSE(m_driver.Inicializado());
        EXPECT_THROW(m_driver.ConsultarSAT(), ESatErro);
    }
    // None of the failures logs the bound message.
    EXPECT_FALSE(textosDoLog().contains(QStringLiteral("SAT.Inicializado")));
}

TEST_F(Vinculacao, LibraryWithoutLastFiscalSessionServes)
{
    // A library without ConsultarUltimaSessaoFiscal still binds, and other commands work; with
    // nothing queued, the answer has code 8000.
    m_driver.NomeDLL = bibliotecaSemUltimaSessao();
    const Roteiro roteiro(bibliotecaSemUltimaSessao());
    m_driver.Inicializar();
    EXPECT_TRUE(m_driver.Inicializado());
    m_driver.ConsultarSAT();
    EXPECT_EQ(m_driver.Resposta().codigoDeRetorno, 8000);
}

TEST_F(Vinculacao, BareNameIsFoundByTheSystemSearch)
{
    m_driver.NomeDLL = QStringLiteral("libsatroteiro.so");
    m_driver.Inicializar();
    m_driver.ConsultarSAT();
    EXPECT_EQ(m_roteiro.chamadas().size(), 1);
}

TEST_F(Vinculacao, BindingAndReleasingAreLoggedOnceAndClearTheAnswer)
{
    // The second Inicializar is expected to change nothing and to add no log line.
    m_driver.Inicializar();
    m_driver.Inicializar();
    EXPECT_TRUE(m_driver.Inicializado());
    EXPECT_FALSE(m_driver.AguardandoResposta());
    m_roteiro.enfileira("{sessao}|10000|Resposta com sucesso|||900004019");
    m_driver.ConsultarStatusOperacional();
    ASSERT_EQ(m_driver.Status().NSERIE, QStringLiteral("900004019"));

    m_driver.DesInicializar();
    m_driver.DesInicializar();
    EXPECT_FALSE(m_driver.Inicializado());
    // Releasing clears the raw answer, its code and the status read through the library.
    EXPECT_EQ(m_driver.Resposta().RetornoStr, QString());
    EXPECT_EQ(m_driver.Resposta().codigoDeRetorno, 0);
    EXPECT_EQ(m_driver.Status().NSERIE, QString());
    const QStringList log = textosDoLog();
    EXPECT_EQ(log.count(QStringLiteral("SAT.Inicializado")), 1);
    EXPECT_EQ(log.count(QStringLiteral("SAT.DesInicializado")), 1);
    // The bound and released lines are the first and last in the log, so nothing else was logged
    // around them.
    EXPECT_EQ(log.first(), QStringLiteral("SAT.Inicializado"));
    EXPECT_EQ(log.last(), QStringLiteral("SAT.DesInicializado"));

    // A released driver binds again and answers normally.
    m_driver.Inicializar();
    m_driver.ConsultarSAT();
    EXPECT_EQ(m_driver.Resposta().codigoDeRetorno, 8000);
}

TEST_F(Vinculacao, NoModelBindsNothing)
{
    m_driver.Modelo = TModeloSat::satNenhum;
    EXPECT_THROW(m_driver.Inicializar(), ESatErro);
    EXPECT_FALSE(m_driver.Inicializado());
}

TEST_F(Vinculacao, LayoutVersionIsAskedOfTheDeviceWhenNotPositive)
{
    const QByteArray inicio = "{sessao}|10000|Resposta com sucesso|||900004019|DHCP|1|2|3|4|5|6|"
                              "CONECTADO|ALTO|4 GB|260 MB|20150912113321|01.00.00|";
    // The layout version sits between inicio and fim, as field 19 of a 28-field status answer.
    const QByteArray fim = "|3515|0|0|20150912104828|20150912113039|20150708|20200708|0";
    struct Caso {
        QByteArray resposta;
        double versao;
        QString mensagem;
    };
    // "00.06" and the comma form "0,08" are read as numbers. An error code, an unreadable text and
    // a non-positive "0" each raise their own message and leave the version at 0.
    const Caso casos[] = {
        {inicio + "00.06" + fim, 0.06, {}},
        {inicio + "0,08" + fim, 0.08, {}},
        {"{sessao}|10001|Código de ativação inválido||", 0.0,
         QStringLiteral("VerificarVersaoSAT: Erro ao ConsultarStatusOperacional")},
        {inicio + "x.y" + fim, 0.0,
         QStringLiteral("VerificarVersaoSAT: Falha ao ler versão do SAT")},
        {inicio + "0" + fim, 0.0, QStringLiteral("VerificarVersaoSAT: Falha ao ler versão do SAT")},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.resposta.toStdString());
        // Releasing and resetting the version makes each Inicializar bind afresh and ask the
        // device again.
        m_driver.DesInicializar();
        m_roteiro.reinicia();
        m_roteiro.enfileira(caso.resposta);
        m_driver.Config.infCFe_versaoDadosEnt = 0.0;
        try {
            m_driver.Inicializar();
            EXPECT_TRUE(caso.mensagem.isEmpty()) << caso.resposta.toStdString();
        } catch (const ESatErro& erro) {
            EXPECT_EQ(erro.mensagem(), caso.mensagem);
        }
        // The driver stays bound even when the version check raises.
        EXPECT_TRUE(m_driver.Inicializado());
        EXPECT_DOUBLE_EQ(m_driver.Config.infCFe_versaoDadosEnt, caso.versao);
        // The version costs exactly one ConsultarStatusOperacional call.
        ASSERT_EQ(m_roteiro.chamadas().size(), 1);
        EXPECT_TRUE(m_roteiro.chamadas().front().startsWith("ConsultarStatusOperacional|"));
    }

    m_driver.DesInicializar();
    m_roteiro.reinicia();
    // A positive version is used as is, with no call to the device.
    m_driver.Config.infCFe_versaoDadosEnt = 0.07;
    m_driver.Inicializar();
    EXPECT_TRUE(m_roteiro.chamadas().isEmpty());
}

TEST_F(Vinculacao, SaleModelTakesTheSignatureAtInitialisation)
{
    // This sale model records what Inicializa receives and stores whatever XML it is given.
    struct Modelo final : IDocumentoSat {
        void Clear() override { xml.clear(); }
        void LoadFromXml(const QByteArray& documento) override { xml = documento; }
        QByteArray GerarXml() override { return xml; }
        QByteArray XmlText() const override { return xml; }
        QString Chave() const override { return {}; }
        QDate DataEmissao() const override { return {}; }
        void Inicializa(const TSatConfig& config, const QByteArray& signAC) override
        {
            cnpj = config.ide_CNPJ;
            assinatura = signAC;
        }
        QByteArray xml;
        QString cnpj;
        QByteArray assinatura;
    };
    auto modelo = std::make_unique<Modelo>();
    Modelo* visto = modelo.get();
    m_driver.setModelos(std::move(modelo), nullptr);
    m_driver.CFe().LoadFromXml("<CFe/>");
    m_driver.Config.ide_CNPJ = QStringLiteral("16716114000172");
    // The callback is the source of the signature that reaches the model.
    m_driver.OnGetsignAC = [](QByteArray& chave) {
        chave = "SGR-SAT";
    };

    m_driver.InicializaCFe();
    EXPECT_EQ(visto->cnpj, QStringLiteral("16716114000172"));
    EXPECT_EQ(visto->assinatura, QByteArray("SGR-SAT"));
    // The model's XML, loaded just before, is empty afterwards.
    EXPECT_TRUE(m_driver.CFe().XmlText().isEmpty());
}

} // namespace
