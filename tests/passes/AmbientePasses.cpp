#include "AmbientePasses.h"

#include "app/passes/PasseDeCancelamentos.h"
#include "app/passes/PasseDeVendas.h"
#include "app/passes/TesteDeAparelhos.h"
#include "common/CodePage.h"
#include "config/HelperIni.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

void PrintTo(const QVariant& aValor, std::ostream* aSaida)
{
    if (aValor.isNull())
        *aSaida << "null";
    else
        *aSaida << aValor.typeName() << ' ' << aValor.toString().toStdString();
}

QString vendaDeAmostra()
{
    return CodePage::deCp1252(conteudoDoArquivo(
        QDir(QStringLiteral(VORANTIS_SAMPLES_DIR)).filePath(QStringLiteral("cfe.xml"))));
}

::testing::AssertionResult comecamCom(const QStringList& aLinhas, const QStringList& aInicios)
{
    const auto falha = [&] {
        return ::testing::AssertionFailure()
               << "lines:\n"
               << aLinhas.join(u'\n').toStdString() << "\nexpected beginnings:\n"
               << aInicios.join(u'\n').toStdString();
    };
    if (aLinhas.size() != aInicios.size())
        return falha();
    for (qsizetype i = 0; i < aLinhas.size(); ++i) {
        if (!aLinhas.at(i).startsWith(aInicios.at(i)))
            return falha();
    }
    return ::testing::AssertionSuccess();
}

void gravaConfiguracaoDosAparelhos()
{
    const QString& secao = ChavesIni::kSecaoConfiguracao;
    THelperIni::doGravaString(secao, ChavesIni::kCnpjSw, QStringLiteral("16716114000172"));
    THelperIni::doGravaString(secao, ChavesIni::kCnpjEstabelecimento,
                              QStringLiteral("08723218000186"));
    THelperIni::doGravaString(secao, ChavesIni::kIeEstabelecimento, QStringLiteral("149626224113"));
    THelperIni::doGravaString(secao, ChavesIni::kRegimeTributario, QStringLiteral("0"));
    THelperIni::doGravaString(secao, ChavesIni::kAssinatura,
                              QStringLiteral("SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT"));
}

ComAparelhos::ComAparelhos()
{
    gravaConfiguracaoDosAparelhos();
    modDados = std::make_unique<Tdm>();
    modDados->DataModuleCreate();
    modSat = std::make_unique<TdmSAT>(*modDados);
}

ComAparelhos::~ComAparelhos()
{
    modSat.reset();
    modDados.reset();
}

DispositivoEmulado& ComAparelhos::registraAparelho(const QString& aSerie, int aAutorizacoes,
                                                   const ConfiguracaoEmulador& aConfiguracao,
                                                   const QString& aStatus)
{
    ConfiguracaoEmulador configuracao = aConfiguracao;
    configuracao.numeroSerie = aSerie;
    DispositivoEmulado& aparelho =
        aparelhos.emplace_back(pastaDosAparelhos.arquivo(aSerie), configuracao);
    AparelhoDeTeste linha;
    linha.numeroSerie = aSerie;
    linha.status = aStatus;
    linha.autorizacoes = aAutorizacoes;
    linha.caminhoDll = aparelho.caminhoBiblioteca();
    linha.chamadaDll = QStringLiteral("STDCALL");
    linha.codigoAtivacao = configuracao.codigoAtivacao;
    linha.versao = QStringLiteral("0,07");
    banco.insereAparelho(linha);
    return aparelho;
}

void ComAparelhos::estragaAparelho(DispositivoEmulado& aAparelho, bool aSemBiblioteca)
{
    ConfiguracaoEmulador configuracao = aAparelho.configuracao();
    if (aSemBiblioteca) {
        banco.executa(QStringLiteral("UPDATE TB_APARELHO_SAT SET CAMINHO_DLL = :CAMINHO "
                                     "WHERE NUMERO_SERIE = :SERIE"),
                      {{QStringLiteral("CAMINHO"),
                        pastaDosAparelhos.arquivo(QStringLiteral("ausente/libsat.so"))},
                       {QStringLiteral("SERIE"), configuracao.numeroSerie}});
        return;
    }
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
    cancelamento.tipo = QStringLiteral("C");
    cancelamento.nVenda = aNumeroVenda;
    cancelamento.xml = aXmlAutorizado;
    cancelamento.numeroSerieSat = aNumeroSerie;
    cancelamento.tentativas = aTentativas;
    return banco.insereCupom(cancelamento);
}

QString ComAparelhos::autorizaDireto(const QString& aSerie)
{
    modSat->doConfiguraSAT(aSerie);
    modSat->doAutorizaCupom(vendaDeAmostra());
    return modSat->XMLAutorizado();
}

qint32 ComAparelhos::autorizaSemGravar(const QString& aSerie)
{
    modSat->doConfiguraSAT(aSerie);
    const qint32 sessao = modSat->doReservaSessao();
    modSat->doAutorizaCupom(vendaDeAmostra());
    return sessao;
}

void ComAparelhos::registraEmAndamento(qint32 aId, const QString& aSerie, qint32 aSessao,
                                       qint64 aConexao, qint32 aFalhas, const QString& aTipo)
{
    banco.executa(QStringLiteral("INSERT INTO TB_CUPOM_EM_ANDAMENTO (ID_CUPOM, TIPO_CUPOM, "
                                 "NUMERO_SERIE, NUMERO_SESSAO, CONEXAO, FALHAS) VALUES (:ID, "
                                 ":TIPO, :SERIE, :SESSAO, :CONEXAO, :FALHAS)"),
                  {{QStringLiteral("ID"), aId},
                   {QStringLiteral("TIPO"), aTipo.isEmpty() ? QStringLiteral("V") : aTipo},
                   {QStringLiteral("SERIE"), aSerie},
                   {QStringLiteral("SESSAO"), aSessao},
                   {QStringLiteral("CONEXAO"), aConexao},
                   {QStringLiteral("FALHAS"), aFalhas}});
}

QList<QVariantMap> ComAparelhos::emAndamento()
{
    return banco.consulta(QStringLiteral("SELECT * FROM TB_CUPOM_EM_ANDAMENTO ORDER BY ID_CUPOM"));
}

void ComAparelhos::processaVendas()
{
    TPasseDeVendas(*modDados, *modSat, log).doProcessaVendas();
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
    return linhas.isEmpty() ? -1
                            : linhas.first().value(QStringLiteral("AUTORIZACOES")).toLongLong();
}

int chamadas(const DispositivoEmulado& aAparelho, const QString& aFuncao)
{
    int vezes = 0;
    for (const QString& linha : aAparelho.linhasDoLog()) {
        if (linha.contains(u'|' + aFuncao + u'('))
            ++vezes;
    }
    return vezes;
}

int cuponsEmitidos(const DispositivoEmulado& aAparelho)
{
    QFile estado(aAparelho.arquivoEstado());
    if (!estado.open(QIODevice::ReadOnly))
        return 0;
    const QJsonObject raiz = QJsonDocument::fromJson(estado.readAll()).object();
    return raiz.value(QStringLiteral("proximoNCFe")).toInt(1) - 1;
}
