/*
 * Support for tests of the monitor passes: a readable gtest printer for QVariant, an assertion on
 * line beginnings, and the ComAparelhos fixture helpers. The helpers register and break emulated
 * devices, insert sale and cancellation rows, and write in-flight and session records as a claim
 * would. They also run each pass once on the test's thread through the fixture's data and SAT
 * modules and check the outcome in the database and on the devices.
 */
#include "AmbientePasses.h"

#include "monitor/passes/ModulosDosTrabalhadores.h"
#include "monitor/passes/PasseDeCancelamentos.h"
#include "monitor/passes/PasseDeVendas.h"
#include "monitor/passes/TesteDeAparelhos.h"

#include <QSet>

void PrintTo(const QVariant& aValor, std::ostream* aSaida)
{
    // A null value prints as "null", and any other value prints as its type name and text, such as
    // "int 7".
    if (aValor.isNull())
        *aSaida << "null";
    else
        *aSaida << aValor.typeName() << ' ' << aValor.toString().toStdString();
}

::testing::AssertionResult comecamCom(const QStringList& aLinhas, const QStringList& aInicios)
{
    // A failure lists both sides in full, so a mismatch can be read without rerunning the test.
    const auto falha = [&] {
        return ::testing::AssertionFailure()
               << "lines:\n"
               << aLinhas.join(u'\n').toStdString() << "\nexpected beginnings:\n"
               << aInicios.join(u'\n').toStdString();
    };
    // A different count fails at once, so an extra line or a missing line is caught.
    if (aLinhas.size() != aInicios.size())
        return falha();
    for (qsizetype i = 0; i < aLinhas.size(); ++i) {
        if (!aLinhas.at(i).startsWith(aInicios.at(i)))
            return falha();
    }
    return ::testing::AssertionSuccess();
}

DispositivoEmulado& ComAparelhos::registraAparelho(const QString& aSerie, int aAutorizacoes,
                                                   const ConfiguracaoEmulador& aConfiguracao,
                                                   const QString& aStatus)
{
    AparelhoDeTeste linha;
    linha.numeroSerie = aSerie;
    linha.status = aStatus;
    linha.autorizacoes = aAutorizacoes;
    linha.codigoAtivacao = aConfiguracao.codigoAtivacao;
    return ModulosComAparelhos::registraAparelho(linha, aConfiguracao);
}

void ComAparelhos::estragaAparelho(DispositivoEmulado& aAparelho, bool aSemBiblioteca)
{
    ConfiguracaoEmulador configuracao = aAparelho.configuracao();
    // Without the library, the device row's CAMINHO_DLL points to a file that does not exist under
    // the devices folder, and the emulator is left unchanged.
    if (aSemBiblioteca) {
        banco.executa(QStringLiteral("UPDATE TB_APARELHO_SAT SET CAMINHO_DLL = :CAMINHO "
                                     "WHERE NUMERO_SERIE = :SERIE"),
                      {{QStringLiteral("CAMINHO"),
                        pastaDosAparelhos.arquivo(QStringLiteral("ausente/libsat.so"))},
                       {QStringLiteral("SERIE"), configuracao.numeroSerie}});
        return;
    }
    // Otherwise the emulator is set to ignore one command.
    configuracao.ignorarComandoUmaVez = 1;
    aAparelho.altera(configuracao);
}

qint32 ComAparelhos::insereVenda(const QString& aNumeroVenda, const QVariant& aTentativas,
                                 const QString& aXml)
{
    CupomDeTeste venda;
    venda.nVenda = aNumeroVenda;
    venda.xml = aXml;
    venda.tentativas = aTentativas;
    return banco.insereCupom(venda);
}

qint32 ComAparelhos::insereCancelamento(const QString& aNumeroVenda, const QString& aXmlAutorizado,
                                        const QVariant& aNumeroSerie, const QVariant& aTentativas)
{
    CupomDeTeste cancelamento;
    // The type "C" marks the row as a cancellation.
    cancelamento.tipo = QStringLiteral("C");
    cancelamento.nVenda = aNumeroVenda;
    cancelamento.xml = aXmlAutorizado;
    cancelamento.numeroSerieSat = aNumeroSerie;
    cancelamento.tentativas = aTentativas;
    return banco.insereCupom(cancelamento);
}

QString ComAparelhos::autorizaDireto(const QString& aSerie)
{
    // Configures the module for that serial, authorises the sample sale, and reads the document
    // back from the module, leaving the database untouched.
    modSat->doConfiguraSAT(aSerie);
    modSat->doAutorizaCupom(vendaDeAmostra());
    return modSat->XMLAutorizado();
}

qint32 ComAparelhos::autorizaSemGravar(const QString& aSerie)
{
    modSat->doConfiguraSAT(aSerie);
    // The session is reserved before the authorisation, and its number is returned so a test can
    // record it as in flight.
    const qint32 sessao = modSat->doReservaSessao();
    modSat->doAutorizaCupom(vendaDeAmostra());
    return sessao;
}

void ComAparelhos::registraEmAndamento(qint32 aId, const QString& aSerie, qint32 aSessao,
                                       qint64 aConexao, qint32 aFalhas, const QString& aTipo)
{
    // Empty aTipo defaults to "V".
    banco.executa(QStringLiteral("INSERT INTO TB_CUPOM_EM_ANDAMENTO (ID_CUPOM, TIPO_CUPOM, "
                                 "NUMERO_SERIE, NUMERO_SESSAO, CONEXAO, FALHAS) VALUES (:ID, "
                                 ":TIPO, :SERIE, :SESSAO, :CONEXAO, :FALHAS)"),
                  {{QStringLiteral("ID"), aId},
                   {QStringLiteral("TIPO"), aTipo.isEmpty() ? QStringLiteral("V") : aTipo},
                   {QStringLiteral("SERIE"), aSerie},
                   {QStringLiteral("SESSAO"), aSessao},
                   {QStringLiteral("CONEXAO"), aConexao},
                   {QStringLiteral("FALHAS"), aFalhas}});
    // The session is recorded as well, as a claim would record it.
    registraSessao(aSerie, aSessao);
    // The crashes are counted per device and coupon, apart from the claim.
    if (aFalhas > 0)
        banco.executa(QStringLiteral("INSERT INTO TB_FALHA_APARELHO (NUMERO_SERIE, ID_CUPOM, "
                                     "FALHAS) VALUES (:SERIE, :ID, :FALHAS)"),
                      {{QStringLiteral("SERIE"), aSerie},
                       {QStringLiteral("ID"), aId},
                       {QStringLiteral("FALHAS"), aFalhas}});
}

void ComAparelhos::registraSessao(const QString& aSerie, qint32 aSessao)
{
    // UPDATE OR INSERT ... MATCHING updates an existing pair instead of duplicating it, and in
    // both cases ORDER takes the next generator value, so the latest call sorts last.
    banco.executa(QStringLiteral("UPDATE OR INSERT INTO TB_SESSAO_APARELHO (NUMERO_SERIE, "
                                 "NUMERO_SESSAO, ORDEM) VALUES (:SERIE, :SESSAO, NEXT VALUE FOR "
                                 "GEN_SESSAO_APARELHO) MATCHING (NUMERO_SERIE, NUMERO_SESSAO)"),
                  {{QStringLiteral("SERIE"), aSerie}, {QStringLiteral("SESSAO"), aSessao}});
}

QList<QVariantMap> ComAparelhos::emAndamento()
{
    return banco.consulta(QStringLiteral("SELECT * FROM TB_CUPOM_EM_ANDAMENTO ORDER BY ID_CUPOM"));
}

void ComAparelhos::esperaUmCupomPorVenda(const QList<qint32>& aVendas)
{
    QSet<QString> chaves;
    for (const qint32 venda : aVendas) {
        // STATUS_CUPOM must be "F", with the row's MENSAGEM shown when it is not.
        const QVariantMap linha = cupom(venda);
        EXPECT_EQ(linha.value(QStringLiteral("STATUS_CUPOM")), QStringLiteral("F"))
            << linha.value(QStringLiteral("MENSAGEM")).toString().toStdString();
        chaves.insert(linha.value(QStringLiteral("CHAVE")).toString());
    }
    // The set's size equals the number of sales only if no two sales share a key.
    EXPECT_EQ(chaves.size(), aVendas.size());
    int emitidos = 0;
    // Coupons are summed over every registered device, so it does not matter which device issued
    // which coupon.
    for (const DispositivoEmulado& aparelho : aparelhos)
        emitidos += cuponsEmitidos(aparelho);
    EXPECT_EQ(emitidos, aVendas.size());
    // No in-flight record may be left behind.
    EXPECT_TRUE(emAndamento().isEmpty());
}

void ComAparelhos::processaVendas()
{
    // Runs one pass in the default mode, on this thread.
    TPasseDeVendas(*modDados, *modSat, log).doProcessaVendas();
}

ComAparelhos::~ComAparelhos()
{
    // Releases the modules that the pool's workers keep between passes.
    ModulosDosTrabalhadores::liberaTodos();
}

void ComAparelhos::processaVendasEmParalelo()
{
    // The same pass, in parallel mode.
    TPasseDeVendas(*modDados, *modSat, log, TPasseDeVendas::TModo::Paralelo).doProcessaVendas();
}

void ComAparelhos::processaCancelamentos()
{
    TPasseDeCancelamentos(*modDados, *modSat, log).doProcessaCancelamentos();
}

void ComAparelhos::testaAparelhos()
{
    TTesteDeAparelhos(*modDados, *modSat, log).doTestarAparelhos();
}

qint64 ComAparelhos::autorizacoes(const QString& aSerie)
{
    const auto linhas = banco.consulta(
        QStringLiteral("SELECT AUTORIZACOES FROM TB_APARELHO_SAT WHERE NUMERO_SERIE = :SERIE"),
        {{QStringLiteral("SERIE"), aSerie}});
    // Returns -1 when no device of that serial is registered.
    return linhas.isEmpty() ? -1
                            : linhas.first().value(QStringLiteral("AUTORIZACOES")).toLongLong();
}
