/*
 * Runs the vorantis-pdv client as a real process against the test's database, beside a real
 * vorantisd when a test starts one. It checks the client's exit codes, its "KEY: value" output
 * lines, its single error line and the TB_CUPOM rows it leaves. PdvReal builds on ServicoReal and
 * thinly wraps ProcessoDoPdv, binding the working folder whose Config.ini the client reads. A test
 * that needs results registers emulated devices first, then starts the service and waits in
 * aguardaEscuta until it listens. Only then does it run the client, so the client's insert is
 * announced to a listening service; the service is stopped with SIGTERM at the end.
 */
#include "ProcessoDoPdv.h"
#include "ServicoReal.h"
#include "config/HelperIni.h"
#include "data/ChavesConexao.h"
#include "support/Sinal.h"
#include "support/UsuarioDoBanco.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>

using namespace Qt::StringLiterals;

namespace
{

using ProcessoDoPdv::Execucao;

// vorantis-pdv as a real process in the test's working folder (its Config.ini names the test's
// database), beside the service when a test starts one.
class PdvReal : public ServicoReal
{
protected:
    void SetUp() override
    {
        ServicoReal::SetUp();
        // When the base set-up skipped the test, nothing more is written to the settings.
        if (IsSkipped())
            return;
        // Replaces the base class's interval of 1 with 60; the test whose service must recheck a
        // device quickly writes 1 again before starting it.
        THelperIni::doGravaString(ChavesIni::kSecaoConfiguracao, ChavesIni::kIntervaloMonitoramento,
                                  u"60"_s);
    }

    static bool terminou(QProcess& aPdv) { return ProcessoDoPdv::terminou(aPdv); }
    static Execucao conclui(QProcess& aPdv, int aMs) { return ProcessoDoPdv::conclui(aPdv, aMs); }
    // Starts the client without waiting for it, for tests that must signal it while it runs;
    // conclui collects it afterwards.
    void inicia(QProcess& aPdv, const QStringList& aArgumentos)
    {
        ProcessoDoPdv::inicia(aPdv, trabalho.caminho(), aArgumentos);
    }
    // Runs the client to its end; with a service given, the wait goes through the service's
    // esperaAte, which keeps reading the service's output while the client runs. Without a
    // service, conclui alone waits up to aMs.
    Execucao pdv(const QStringList& aArgumentos, Vorantisd* aServico = nullptr, int aMs = 60000)
    {
        return ProcessoDoPdv::roda(trabalho.caminho(), aArgumentos, aServico, aMs);
    }
    static QString valor(const QString& aSaida, const QString& aChave)
    {
        return ProcessoDoPdv::valor(aSaida, aChave);
    }

    // The filter is raw SQL spliced after WHERE, so callers write conditions such as "STATUS_CUPOM
    // = 'F'"; the default counts every row.
    qint64 linhas(const QString& aFiltro = u"1 = 1"_s)
    {
        return banco.consulta(u"SELECT COUNT(*) AS N FROM TB_CUPOM WHERE "_s + aFiltro)
            .first()
            .value(u"N"_s)
            .toLongLong();
    }

    // The sample sale kept in the source tree, used below as a valid sale document; its item text
    // carries accented letters.
    static QString amostra() { return QStringLiteral(VORANTIS_SOURCE_DIR "/samples/venda.xml"); }
};

// Sells the sample as sale A-15 on station 7 and checks the printed fields against the row. It
// then cancels by feeding back the authorised XML stored in that row, and expects a second row of
// its own.
TEST_F(PdvReal, TheShippedSampleIsAuthorisedThenCancelledAndTheClientPrintsEachKey)
{
    // The device starts with 0 in AUTORIZACOES; the ready emulator configuration lets it serve
    // both the sale and the cancellation.
    registraAparelho(u"900004019"_s, 0, ConfiguracaoEmulador::pronta());
    Vorantisd servico(trabalho.caminho(), base.caminho());
    ASSERT_TRUE(aguardaEscuta(servico));

    // --esperar 30 makes the client wait for the result; pdv's own limit of 60000 ms covers it.
    const Execucao venda = pdv({u"venda"_s, amostra(), u"--caixa"_s, u"7"_s, u"--venda"_s,
                                u"A-15"_s, u"--esperar"_s, u"30"_s},
                               &servico);
    ASSERT_EQ(venda.codigo, 0) << venda.saida.toStdString()
                               << venda.erros.join(u'\n').toStdString();
    const QVariantMap linha =
        banco.consulta(u"SELECT * FROM TB_CUPOM WHERE N_VENDA = 'A-15'"_s).value(0);
    EXPECT_EQ(linha.value(u"NUMERO_CAIXA"_s), 7);
    EXPECT_EQ(linha.value(u"TIPO_CUPOM"_s), u"V"_s);
    EXPECT_EQ(valor(venda.saida, u"STATUS_CUPOM"_s), u"F"_s);
    EXPECT_EQ(valor(venda.saida, u"CHAVE"_s), linha.value(u"CHAVE"_s).toString());
    // Besides matching the row, the printed key must be exactly 44 characters long.
    EXPECT_EQ(valor(venda.saida, u"CHAVE"_s).size(), 44) << venda.saida.toStdString();
    EXPECT_EQ(valor(venda.saida, u"NUMERO_SERIE_SAT"_s), u"900004019"_s);
    EXPECT_EQ(valor(venda.saida, u"CODIGO_RETORNO"_s), u"6000"_s);
    EXPECT_TRUE(linha.value(u"XML_ENVIADO"_s).toString().contains(u"PÃO FRANCÊS"_s))
        << "the accents reach the table unchanged";

    // The cancel command takes a file, so the authorised XML is written out of the row into the
    // working folder first.
    const QString autorizado = trabalho.arquivo(u"autorizado.xml"_s);
    escreveArquivo(autorizado, linha.value(u"XML_AUTORIZADO"_s).toString().toUtf8());
    const Execucao cancela =
        pdv({u"cancela"_s, autorizado, u"--serie"_s, u"900004019"_s, u"--esperar"_s, u"30"_s},
            &servico);
    ASSERT_EQ(cancela.codigo, 0) << cancela.saida.toStdString()
                                 << cancela.erros.join(u'\n').toStdString();
    EXPECT_EQ(valor(cancela.saida, u"CODIGO_RETORNO"_s), u"7000"_s);
    // The cancellation gets a key of its own. linhas then finds exactly one row of type 'C' with
    // status 'F'.
    EXPECT_NE(valor(cancela.saida, u"CHAVE"_s), valor(venda.saida, u"CHAVE"_s));
    EXPECT_EQ(linhas(u"TIPO_CUPOM = 'C' AND STATUS_CUPOM = 'F'"_s), 1);
    ASSERT_TRUE(servico.encerra(SIGTERM));
}

// The installed set-up: the service on its own user with the role VORANTIS_SERVICO, the till on
// another with VORANTIS_PDV (the client's default role), neither of them the administrator.
TEST_F(PdvReal, TheServiceAndTheTillEachWithItsOwnRoleAuthoriseAndCancelASale)
{
    registraAparelho(u"900004019"_s, 0, ConfiguracaoEmulador::pronta());
    // Two fresh database users, one for the service and one for the till; concedePapeis grants
    // each its role.
    const UsuarioDoBanco usuarioDoServico(banco.caminho());
    const UsuarioDoBanco usuarioDoCaixa(banco.caminho());
    concedePapeis(banco.caminho(),
                  {u"--servico"_s, usuarioDoServico.nome(), u"--pdv"_s, usuarioDoCaixa.nome()});

    const QString& conexao = ChavesIni::kSecaoConexao;
    PastaDeTeste pastaDoServico;
    // The service gets its own copy of the working Config.ini with its user, password and role
    // VORANTIS_SERVICO written into it.
    const QString iniDoServico = pastaDoServico.arquivo(u"Config.ini"_s);
    ASSERT_TRUE(QFile::copy(trabalho.configIni(), iniDoServico));
    THelperIni::doGravaString(conexao, ChavesConexao::kUsuario, usuarioDoServico.nome(),
                              iniDoServico);
    THelperIni::doGravaString(conexao, ChavesConexao::kSenha, usuarioDoServico.senha(),
                              iniDoServico);
    THelperIni::doGravaString(conexao, ChavesConexao::kPapel, u"VORANTIS_SERVICO"_s, iniDoServico);
    // The till's Config.ini in the working folder gets only the till user and password, so the
    // client falls back on its default role, VORANTIS_PDV.
    THelperIni::doGravaString(conexao, ChavesConexao::kUsuario, usuarioDoCaixa.nome());
    THelperIni::doGravaString(conexao, ChavesConexao::kSenha, usuarioDoCaixa.senha());

    // Started from its own folder, the service reads the copied Config.ini rather than the till's.
    Vorantisd servico(pastaDoServico.caminho(), base.caminho());
    ASSERT_TRUE(aguardaEscuta(servico));
    const Execucao venda =
        pdv({u"venda"_s, amostra(), u"--venda"_s, u"B-1"_s, u"--esperar"_s, u"30"_s}, &servico);
    ASSERT_EQ(venda.codigo, 0) << venda.saida.toStdString() << venda.erros.join(u'\n').toStdString()
                               << servico.erros().join(u'\n').toStdString();
    EXPECT_EQ(valor(venda.saida, u"CHAVE"_s).size(), 44) << venda.saida.toStdString();

    const QVariantMap linha =
        banco.consulta(u"SELECT * FROM TB_CUPOM WHERE N_VENDA = 'B-1'"_s).value(0);
    const QString autorizado = trabalho.arquivo(u"autorizado.xml"_s);
    escreveArquivo(autorizado, linha.value(u"XML_AUTORIZADO"_s).toString().toUtf8());
    const Execucao cancela =
        pdv({u"cancela"_s, autorizado, u"--serie"_s, u"900004019"_s, u"--esperar"_s, u"30"_s},
            &servico);
    ASSERT_EQ(cancela.codigo, 0) << cancela.saida.toStdString()
                                 << cancela.erros.join(u'\n').toStdString()
                                 << servico.erros().join(u'\n').toStdString();
    EXPECT_EQ(valor(cancela.saida, u"CODIGO_RETORNO"_s), u"7000"_s);
    // The one device started at 0, and both the sale and the cancellation went through it, so the
    // count reads 2.
    EXPECT_EQ(banco.consulta(u"SELECT AUTORIZACOES FROM TB_APARELHO_SAT"_s)
                  .value(0)
                  .value(u"AUTORIZACOES"_s),
              2)
        << "the service counts on the device row it may change only there";
    ASSERT_TRUE(servico.encerra(SIGTERM));
    EXPECT_EQ(servico.codigoDeSaida(), 0);
    // An empty error stream shows that none of the service's statements was refused under its
    // narrower role.
    EXPECT_EQ(servico.erros(), QStringList()) << "no statement of the service was refused";
}

TEST_F(PdvReal, ATillWithoutAUserInItsSettingsIsRefusedBeforeConnecting)
{
    // With the till's user emptied, the client must stop with code 3 before connecting. Its single
    // error line names the missing key and the role to use.
    THelperIni::doGravaString(ChavesIni::kSecaoConexao, ChavesConexao::kUsuario, {});
    const Execucao e = pdv({u"venda"_s, amostra()});
    EXPECT_EQ(e.codigo, 3);
    ASSERT_EQ(e.erros.size(), 1) << e.erros.join(u'\n').toStdString();
    EXPECT_TRUE(e.erros.first().contains(u"não dá USUARIO em [CONEXAO]"_s))
        << e.erros.first().toStdString();
    EXPECT_TRUE(e.erros.first().contains(u"VORANTIS_PDV"_s));
    // No row was inserted, since the refusal comes before any connection.
    EXPECT_EQ(linhas(), 0);
}

TEST_F(PdvReal, ARefusedSaleEndsWithCodeOneAndTheMessageAndAnUnservedOneWithCodeTwo)
{
    {
        SCOPED_TRACE("refused by the device");
        // The emulator is set to refuse the sale with recusarVenda 6010 and codigoRejeicao 1999.
        // The client then ends with code 1, status 'E' and a message, and writes nothing to the
        // error stream.
        ConfiguracaoEmulador recusa = ConfiguracaoEmulador::pronta();
        recusa.recusarVenda = 6010;
        recusa.codigoRejeicao = 1999;
        registraAparelho(u"900000001"_s, 0, recusa);
        Vorantisd servico(trabalho.caminho(), base.caminho());
        ASSERT_TRUE(aguardaEscuta(servico));
        const Execucao e = pdv({u"venda"_s, amostra(), u"--esperar"_s, u"30"_s}, &servico);
        EXPECT_EQ(e.codigo, 1) << e.saida.toStdString();
        EXPECT_EQ(valor(e.saida, u"STATUS_CUPOM"_s), u"E"_s);
        EXPECT_FALSE(valor(e.saida, u"MENSAGEM"_s).isEmpty());
        EXPECT_TRUE(e.erros.isEmpty()) << "a device is in use, so there is nothing to advise: "
                                       << e.erros.join(u'\n').toStdString();
        ASSERT_TRUE(servico.encerra(SIGTERM));
    }
    {
        // The first block's service is gone, destroyed at the end of its scope. With --esperar 1
        // the client gives up after about a second, with code 2 and one error line.
        SCOPED_TRACE("no server running");
        const Execucao e = pdv({u"venda"_s, amostra(), u"--esperar"_s, u"1"_s});
        EXPECT_EQ(e.codigo, 2);
        ASSERT_EQ(e.erros.size(), 1) << e.erros.join(u'\n').toStdString();
        EXPECT_TRUE(e.erros.first().startsWith(u"vorantis-pdv: "_s));
        // The first block's row was processed before its service stopped, so exactly one row, this
        // one, is still in 'A'.
        EXPECT_EQ(linhas(u"STATUS_PROCESSAMENTO = 'A'"_s), 1) << "the sale stays queued";
    }
}

TEST_F(PdvReal, ASaleNoDeviceCanServeSaysWhatToDoAndLeavesTheEmptyFieldsEmpty)
{
    // The only device is registered but out of use.
    registraAparelho(u"900000001"_s, 0, ConfiguracaoEmulador::pronta());
    // Registration inserts the device as 'A'; setting 'I' afterwards leaves it registered but out
    // of use.
    banco.executa(u"UPDATE TB_APARELHO_SAT SET STATUS = 'I'"_s);
    // Written before the service starts, so this service runs with an interval of 1 rather than
    // the 60 from SetUp.
    THelperIni::doGravaString(ChavesIni::kSecaoConfiguracao, ChavesIni::kIntervaloMonitoramento,
                              u"1"_s);
    Vorantisd servico(trabalho.caminho(), base.caminho());
    ASSERT_TRUE(aguardaEscuta(servico));

    const Execucao e = pdv({u"venda"_s, amostra(), u"--esperar"_s, u"30"_s}, &servico);

    EXPECT_EQ(e.codigo, 1) << e.saida.toStdString();
    EXPECT_EQ(valor(e.saida, u"STATUS_CUPOM"_s), u"E"_s);
    // Each field must be printed as "NAME: " with nothing after it. The multiline anchors tie the
    // match to one whole line, so a value on that line fails it.
    for (const QString& vazio : {u"NUMERO_CUPOM"_s, u"CHAVE"_s, u"NUMERO_SERIE_SAT"_s}) {
        EXPECT_TRUE(e.saida.contains(
            QRegularExpression(u"^%1: $"_s.arg(vazio), QRegularExpression::MultilineOption)))
            << vazio.toStdString()
            << " is printed empty, as the row holds it: " << e.saida.toStdString();
    }
    ASSERT_EQ(e.erros.size(), 1) << e.erros.join(u'\n').toStdString();
    // The advice line starts with the prefix and must point the user at "Cadastro de SAT".
    EXPECT_TRUE(e.erros.first().startsWith(
        u"vorantis-pdv: o banco de dados não tem nenhum aparelho SAT cadastrado e ativo"_s))
        << e.erros.first().toStdString();
    EXPECT_TRUE(e.erros.first().contains(u"Cadastro de SAT"_s));
    ASSERT_TRUE(servico.encerra(SIGTERM));
}

// One bad invocation. It holds the arguments, an optional file and its bytes, and a fragment that
// the single error line must contain.
struct EntradaRuim {
    const char* caso;
    QStringList argumentos;
    QString arquivo; // written into the working folder before the run, when set
    QByteArray conteudo;
    QString mensagem; // part of the one line on the error stream
};

TEST_F(PdvReal, BadInputIsRefusedWithOneLineAndCodeThreeAndNothingIsInserted)
{
    // Every case that names doc.xml writes its own bytes there just before it runs, overwriting
    // the previous case's content.
    const QString xml = trabalho.arquivo(u"doc.xml"_s);
    const QList<EntradaRuim> casos{
        {"unknown command", {u"vende"_s, amostra()}, {}, {}, u"comando desconhecido"_s},
        {"no file", {u"venda"_s}, {}, {}, u"exatamente um arquivo"_s},
        {"missing file",
         {u"venda"_s, trabalho.arquivo(u"nada.xml"_s)},
         {},
         {},
         u"arquivo não encontrado"_s},
        {"a folder", {u"venda"_s, trabalho.caminho()}, {}, {}, u"não foi possível ler"_s},
        {"empty file", {u"venda"_s, xml}, xml, "", u"arquivo vazio"_s},
        {"not XML", {u"venda"_s, xml}, xml, "CFe;1;2;3", u"não é um XML válido"_s},
        {"cut XML", {u"venda"_s, xml}, xml, "<CFe><infCFe>", u"não é um XML válido"_s},
        {"another root", {u"venda"_s, xml}, xml, "<NFe/>", u"não <CFe>"_s},
        {"outside Windows-1252",
         {u"venda"_s, xml},
         xml,
         "<CFe>\xe2\x86\x92</CFe>",
         u"Windows-1252"_s},
        {"cancellation without serial", {u"cancela"_s, amostra()}, {}, {}, u"--serie"_s},
        {"serial not a number",
         {u"cancela"_s, amostra(), u"--serie"_s, u"12a"_s},
         {},
         {},
         u"--serie"_s},
        {"station zero", {u"venda"_s, amostra(), u"--caixa"_s, u"0"_s}, {}, {}, u"--caixa"_s},
        {"option without value",
         {u"venda"_s, amostra(), u"--esperar"_s},
         {},
         {},
         u"falta o valor"_s},
        {"unknown option",
         {u"venda"_s, amostra(), u"--vendas"_s, u"3"_s},
         {},
         {},
         u"opção desconhecida"_s},
        {"load without count", {u"carga"_s, u"--caixas"_s, u"2"_s}, {}, {}, u"--vendas"_s},
        {"load with a bad document",
         {u"carga"_s, u"--vendas"_s, u"2"_s, u"--documento"_s, xml},
         xml,
         "<CFe>",
         u"XML"_s},
    };
    for (const EntradaRuim& caso : casos) {
        SCOPED_TRACE(caso.caso);
        // Cases with no file in the struct write nothing; their arguments point at the sample, a
        // missing path or the folder itself.
        if (!caso.arquivo.isEmpty())
            escreveArquivo(caso.arquivo, caso.conteudo);
        const Execucao e = pdv(caso.argumentos);
        EXPECT_EQ(e.codigo, 3);
        ASSERT_EQ(e.erros.size(), 1) << e.erros.join(u'\n').toStdString();
        EXPECT_TRUE(e.erros.first().startsWith(u"vorantis-pdv: "_s));
        EXPECT_TRUE(e.erros.first().contains(caso.mensagem)) << e.erros.first().toStdString();
        // A refusal goes only to the error stream; standard output must stay empty.
        EXPECT_EQ(e.saida, QString());
    }
    {
        SCOPED_TRACE("a database that is not there");
        // Pointing the database at a file that does not exist makes both venda and carga fail with
        // code 3 once they try to connect.
        THelperIni::doGravaString(ChavesIni::kSecaoConexao, ChavesIni::kDatabase,
                                  trabalho.arquivo(u"NENHUM.FDB"_s));
        for (const QStringList& argumentos :
             {QStringList{u"venda"_s, amostra()}, QStringList{u"carga"_s, u"--vendas"_s, u"1"_s}}) {
            const Execucao e = pdv(argumentos);
            EXPECT_EQ(e.codigo, 3);
            ASSERT_EQ(e.erros.size(), 1) << e.erros.join(u'\n').toStdString();
            EXPECT_TRUE(e.erros.first().contains(u"sem conexão com o banco de dados"_s));
        }
    }
    // Checked against the real database, restored after the loop: no case, refused early or on
    // connecting, inserted a row.
    EXPECT_EQ(linhas(), 0);
}

TEST_F(PdvReal, ALoadRunsItsStationsAtOnceWithVaryingSalesAndSummarises)
{
    // Two devices serve three stations. With 30 sales, the summary must report 30 of 30, and a
    // status line with 30 and F.
    registraAparelho(u"900000001"_s, 0, ConfiguracaoEmulador::pronta());
    registraAparelho(u"900000002"_s, 0, ConfiguracaoEmulador::pronta());
    Vorantisd servico(trabalho.caminho(), base.caminho());
    ASSERT_TRUE(aguardaEscuta(servico));
    const QString latencias = trabalho.arquivo(u"latencias.txt"_s);

    // Twice the default limit, for 30 sales through the service.
    const Execucao e = pdv(
        {u"carga"_s, u"--vendas"_s, u"30"_s, u"--caixas"_s, u"3"_s, u"--latencias"_s, latencias},
        &servico, 120000);

    ASSERT_EQ(e.codigo, 0) << e.erros.join(u'\n').toStdString();
    EXPECT_TRUE(e.saida.contains(u"Vendas com resultado: 30 de 30 pedidas"_s))
        << e.saida.toStdString();
    // Matches a summary row made of leading spaces, the count 30, two spaces and F, alone on its
    // line.
    EXPECT_TRUE(QRegularExpression(u"^ +30  F$"_s, QRegularExpression::MultilineOption)
                    .match(e.saida)
                    .hasMatch())
        << e.saida.toStdString();
    // The latency file holds one non-empty line per sale: 30 lines for 30 sales.
    EXPECT_EQ(
        QString::fromUtf8(conteudoDoArquivo(latencias)).split(u'\n', Qt::SkipEmptyParts).size(),
        30);
    EXPECT_EQ(linhas(u"STATUS_CUPOM = 'F'"_s), 30);
    const auto caixas =
        banco.consulta(u"SELECT NUMERO_CAIXA, COUNT(*) AS N FROM TB_CUPOM GROUP BY NUMERO_CAIXA"_s);
    // Three NUMERO_CAIXA groups means each of the three stations inserted at least one sale.
    EXPECT_EQ(caixas.size(), 3) << "every station sold";

    QSet<QString> documentos;
    QSet<qsizetype> itens;
    // Each sent document is counted by its "<det " openings. Thirty distinct documents with more
    // than 5 distinct counts, each from 1 to 50, show that the load varies its sales.
    for (const QVariantMap& linha : banco.consulta(u"SELECT XML_ENVIADO FROM TB_CUPOM"_s)) {
        const QString xml = linha.value(u"XML_ENVIADO"_s).toString();
        documentos.insert(xml);
        itens.insert(xml.count(u"<det "_s));
    }
    EXPECT_EQ(documentos.size(), 30);
    EXPECT_GT(itens.size(), 5) << "the number of items varies";
    for (const qsizetype n : itens) {
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 50);
    }
    ASSERT_TRUE(servico.encerra(SIGTERM));
}

TEST_F(PdvReal, AnInterruptedLoadStopsInsertingWaitsForItsSalesAndSummarisesThem)
{
    ConfiguracaoEmulador lento = ConfiguracaoEmulador::pronta();
    // A latency of 200 ms on the only device keeps the load of 1000 sales far from done when the
    // interrupt arrives.
    lento.latenciaMs = 200;
    registraAparelho(u"900000001"_s, 0, lento);
    Vorantisd servico(trabalho.caminho(), base.caminho());
    ASSERT_TRUE(aguardaEscuta(servico));
    QProcess processo;
    inicia(processo, {u"carga"_s, u"--vendas"_s, u"1000"_s, u"--caixas"_s, u"3"_s});
    // Waits until at least 3 rows are processed, so sales are inserted and in flight before
    // SIGINT.
    ASSERT_TRUE(servico.esperaAte([&] { return linhas(u"STATUS_PROCESSAMENTO = 'P'"_s) >= 3; }));

    // sinalizaSeRodando returns false when the client had already ended, which would defeat the
    // test.
    ASSERT_TRUE(sinalizaSeRodando(processo, SIGINT)) << "the load ended before the interruption";
    // The service's wait polls the client through terminou for up to 60 s, reading the service's
    // output meanwhile.
    servico.esperaAte([&] { return terminou(processo); }, 60000);
    // The client has normally ended already, so 1000 ms only bounds collecting its output.
    const Execucao e = conclui(processo, 1000);

    ASSERT_EQ(e.codigo, 0) << e.erros.join(u'\n').toStdString();
    EXPECT_TRUE(e.erros.contains(u"Interrompido: resumo das vendas já inseridas."_s));
    const qint64 inseridas = linhas();
    EXPECT_LT(inseridas, 1000);
    // Every row inserted before the interrupt reached 'P', and the summary counts that same number
    // out of the 1000 requested.
    EXPECT_EQ(linhas(u"STATUS_PROCESSAMENTO = 'P'"_s), inseridas)
        << "every sale inserted before the interruption got its result";
    EXPECT_TRUE(e.saida.contains(u"Vendas com resultado: %1 de 1000 pedidas"_s.arg(inseridas)))
        << e.saida.toStdString();
    ASSERT_TRUE(servico.encerra(SIGTERM));
}

} // namespace
