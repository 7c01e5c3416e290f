/*
 * Builds one Firebird database per test by copying a model made once from db/schema.sql, and
 * points the working directory's Config.ini at it. SQL runs on a connection of its own, opened on
 * first use. Helpers bind named parameters from a QVariantMap and return each row as a map from
 * column name to value. The inserts read the generated ID back through RETURNING. isql-fb and the
 * create and upgrade scripts run as child processes, with the same credentials passed in their
 * environment.
 */
#include "support/BancoDeTeste.h"

#include "common/CodePage.h"
#include "config/HelperIni.h"
#include "data/ChavesConexao.h"
#include "data/Conexao.h"
#include "data/Consulta.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <stdexcept>

namespace
{

QString ambiente(const char* nome, const QString& padrao)
{
    const QString valor = qEnvironmentVariable(nome);
    // A variable that is set but empty counts as unset.
    return valor.isEmpty() ? padrao : valor;
}

void liga(TConsulta& consulta, const QVariantMap& parametros)
{
    for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
        consulta.ParamByName(it.key()).setValue(TValor::deVariant(it.value()));
}

QVariantMap linhaAtual(const TConsulta& consulta)
{
    QVariantMap linha;
    // Rows are keyed by field name, so when two columns share a name the later one overwrites the
    // earlier in the map.
    for (int i = 0; i < consulta.FieldCount(); ++i) {
        const TCampo campo = consulta.Fields(i);
        linha.insert(campo.FieldName(), campo.Value().AsVariant());
    }
    return linha;
}

// Every database starts as a copy of one made from the schema once per test program: creating
// a database and its tables costs far more than copying the file.
const QString& modelo()
{
    // Function-local statics: the schema is built once, on the first call, and the folder with
    // MODELO.FDB lasts until the program exits.
    static PastaDeTeste pasta;
    static const QString arquivo = [] {
        QString caminho = pasta.arquivo(QStringLiteral("MODELO.FDB"));
        TConexao conexao;
        conexao.setDatabase(caminho);
        conexao.setUserName(BancoDeTeste::usuario());
        conexao.setPassword(BancoDeTeste::senha());
        conexao.CreateDatabase();
        for (const QString& comando : BancoDeTeste::comandosDoEsquema()) {
            TConsulta ddl(conexao);
            ddl.setSQL(comando);
            ddl.ExecSQL();
        }
        conexao.Close();
        return caminho;
    }();
    return arquivo;
}

QVariantMap unica(const QList<QVariantMap>& linhas)
{
    // An empty map when nothing matched. Any rows after the first are ignored.
    return linhas.isEmpty() ? QVariantMap() : linhas.first();
}

} // namespace

QString BancoDeTeste::usuario()
{
    return ambiente("VORANTIS_DB_USER", ChavesConexao::kUsuarioPadrao);
}

QString BancoDeTeste::senha()
{
    return ambiente("VORANTIS_DB_PASSWORD", ChavesConexao::kSenhaPadrao);
}

QStringList BancoDeTeste::comandosDoEsquema()
{
    QString texto =
        QString::fromUtf8(conteudoDoArquivo(QStringLiteral(VORANTIS_SOURCE_DIR "/db/schema.sql")));
    if (texto.isEmpty())
        throw std::runtime_error("db/schema.sql cannot be read");
    // Block comments are removed, across lines, before splitting, so a semicolon inside a comment
    // cannot cut a statement.
    texto.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"),
                                    QRegularExpression::DotMatchesEverythingOption));
    // Follows isql's SET TERM, which the trigger bodies need for their inner semicolons.
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList comandos;
    QString terminador = QStringLiteral(";");
    // Splits on the current terminator. "SET TERM ^ ;" yields the piece "SET TERM ^", which
    // switches the terminator to "^", so a trigger body keeps its inner semicolons up to the next
    // "^". "SET TERM ; ^" switches back. Empty pieces and COMMIT are dropped.
    for (qsizetype inicio = 0; inicio < texto.size();) {
        qsizetype fim = texto.indexOf(terminador, inicio);
        if (fim < 0)
            fim = texto.size();
        const QString comando = texto.mid(inicio, fim - inicio).trimmed();
        inicio = fim + terminador.size();
        if (const auto troca = setTerm.match(comando); troca.hasMatch())
            terminador = troca.captured(1);
        else if (!comando.isEmpty() &&
                 comando.compare(QStringLiteral("COMMIT"), Qt::CaseInsensitive))
            comandos.append(comando);
    }
    return comandos;
}

void BancoDeTeste::criaComScript(const QString& arquivo)
{
    QProcess processo;
    processo.setProcessChannelMode(QProcess::MergedChannels);
    processo.start(QStringLiteral(VORANTIS_SOURCE_DIR "/scripts/create-database"), {arquivo});
    // A timeout after 60 s, a crash or a nonzero exit all throw, with the merged output in the
    // message.
    if (!processo.waitForFinished(60000) || processo.exitStatus() != QProcess::NormalExit ||
        processo.exitCode() != 0)
        throw std::runtime_error("create-database failed: " + processo.readAll().toStdString());
}

BancoDeTeste::BancoDeTeste()
    : m_caminho(m_pasta.arquivo(QStringLiteral("CUPOM.FDB")))
{
    // The copy is opened to read and write for everyone, so the server, running as another user,
    // can open it.
    if (!QFile::copy(modelo(), m_caminho) ||
        !QFile::setPermissions(m_caminho, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                              QFileDevice::ReadOther | QFileDevice::WriteOther))
        throw std::runtime_error("cannot copy the model database");
    const QString& secao = ChavesIni::kSecaoConexao;
    // Goes into the Config.ini of the current directory, which is why a DiretorioDeTrabalho must
    // exist first.
    THelperIni::doGravaString(secao, ChavesIni::kDatabase, m_caminho);
    // Written even when they are the built-in ones: a program started on the built-in password says
    // so on standard error, and the point-of-sale client has no built-in user at all.
    THelperIni::doGravaString(secao, ChavesConexao::kUsuario, usuario());
    THelperIni::doGravaString(secao, ChavesConexao::kSenha, senha());
}

BancoDeTeste::~BancoDeTeste()
{
    // The connection is dropped before the file is removed, so this object no longer has it open.
    m_conexao.reset();
    QFile::remove(m_caminho);
}

TConexao& BancoDeTeste::conexao()
{
    if (!m_conexao) {
        m_conexao = std::make_unique<TConexao>();
        m_conexao->setDatabase(m_caminho);
        m_conexao->setUserName(usuario());
        m_conexao->setPassword(senha());
    }
    return *m_conexao;
}

void BancoDeTeste::executa(const QString& sql, const QVariantMap& parametros)
{
    TConsulta comando(conexao());
    comando.setSQL(sql);
    liga(comando, parametros);
    comando.ExecSQL();
}

QList<QVariantMap> BancoDeTeste::consulta(const QString& sql, const QVariantMap& parametros)
{
    TConsulta comando(conexao());
    comando.setSQL(sql);
    liga(comando, parametros);
    comando.Open();
    QList<QVariantMap> linhas;
    for (comando.First(); !comando.Eof(); comando.Next())
        linhas.append(linhaAtual(comando));
    return linhas;
}

qint32 BancoDeTeste::insereCupom(const CupomDeTeste& c)
{
    const auto linhas = consulta(
        QStringLiteral("INSERT INTO TB_CUPOM (TIPO_CUPOM, STATUS_PROCESSAMENTO, XML_ENVIADO, "
                       "N_VENDA, NUMERO_CAIXA, NUMERO_SERIE_SAT, TENTATIVAS) VALUES (:TIPO, "
                       ":STATUS, :XML, :VENDA, :CAIXA, :SERIE, :TENTATIVAS) RETURNING ID"),
        {{QStringLiteral("TIPO"), c.tipo},
         {QStringLiteral("STATUS"), c.status},
         {QStringLiteral("XML"), c.xml},
         {QStringLiteral("VENDA"), c.nVenda},
         {QStringLiteral("CAIXA"), c.numeroCaixa},
         {QStringLiteral("SERIE"), c.numeroSerieSat},
         {QStringLiteral("TENTATIVAS"), c.tentativas}});
    // An INSERT with RETURNING yields exactly one row, holding the new ID.
    return linhas.first().value(QStringLiteral("ID")).toInt();
}

qint32 BancoDeTeste::insereAparelho(const AparelhoDeTeste& a)
{
    const auto linhas = consulta(
        QStringLiteral("INSERT INTO TB_APARELHO_SAT (NUMERO_SERIE, STATUS, AUTORIZACOES, "
                       "CAMINHO_DLL, CHAMADA_DLL, CODIGO_ATIVACAO, VERSAO) VALUES (:SERIE, "
                       ":STATUS, :AUTORIZACOES, :CAMINHO, :CHAMADA, :CODIGO, :VERSAO) "
                       "RETURNING ID"),
        {{QStringLiteral("SERIE"), a.numeroSerie},
         {QStringLiteral("STATUS"), a.status},
         {QStringLiteral("AUTORIZACOES"), a.autorizacoes},
         {QStringLiteral("CAMINHO"), a.caminhoDll},
         {QStringLiteral("CHAMADA"), a.chamadaDll},
         {QStringLiteral("CODIGO"), a.codigoAtivacao},
         {QStringLiteral("VERSAO"), a.versao}});
    return linhas.first().value(QStringLiteral("ID")).toInt();
}

QVariantMap BancoDeTeste::cupom(qint32 id)
{
    return unica(consulta(QStringLiteral("SELECT * FROM TB_CUPOM WHERE ID = :ID"),
                          {{QStringLiteral("ID"), id}}));
}

QVariantMap BancoDeTeste::aparelho(qint32 id)
{
    return unica(consulta(QStringLiteral("SELECT * FROM TB_APARELHO_SAT WHERE ID = :ID"),
                          {{QStringLiteral("ID"), id}}));
}

QString BancoDeTeste::isql(const QString& script) const
{
    return isqlEm(m_caminho, script);
}

int BancoDeTeste::atualizaComScript(QByteArray* aSaida) const
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("VORANTIS_DB_USER"), usuario());
    ambiente.insert(QStringLiteral("VORANTIS_DB_PASSWORD"), senha());
    script.setProcessEnvironment(ambiente);
    script.start(QStringLiteral(VORANTIS_SOURCE_DIR "/scripts/upgrade-database"), {caminho()});
    // On timeout the script is killed and reaped, and -1 is returned.
    if (!script.waitForFinished(60000)) {
        script.kill();
        script.waitForFinished();
        return -1;
    }
    if (aSaida)
        *aSaida = script.readAll();
    // A crash also gives -1. The output is read only when the caller asks for it.
    return script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
}

QString BancoDeTeste::isqlEm(const QString& caminho, const QString& script, int limiteMs)
{
    QProcess processo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), usuario());
    env.insert(QStringLiteral("ISC_PASSWORD"), senha());
    processo.setProcessEnvironment(env);
    // isql-fb reads standard input through a line editor that drops 8-bit characters; a script
    // file reaches it unchanged.
    QTemporaryFile arquivo;
    // The script goes to a temporary file in CP1252. The flush makes the whole text visible to
    // isql-fb, and the file lasts until this function returns.
    if (!arquivo.open() || arquivo.write(CodePage::paraCp1252(script)) < 0 || !arquivo.flush())
        throw std::runtime_error("cannot write the isql-fb script");
    processo.start(programaExterno(QStringLiteral("isql-fb"), QStringLiteral("firebird3.0-utils")),
                   {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-charset"),
                    QStringLiteral("WIN1252"), QStringLiteral("-i"), arquivo.fileName(),
                    QStringLiteral("localhost/3050:") + caminho});
    if (!processo.waitForStarted(10000))
        throw std::runtime_error("isql-fb did not start");
    // Closing standard input keeps isql-fb from waiting on it.
    processo.closeWriteChannel();
    if (!processo.waitForFinished(limiteMs))
        throw std::runtime_error("isql-fb did not finish");
    QString saida = CodePage::deCp1252(processo.readAllStandardOutput());
    const QString erros = CodePage::deCp1252(processo.readAllStandardError());
    // Any non-blank standard error counts as a failure, even with exit code 0.
    if (processo.exitStatus() != QProcess::NormalExit || processo.exitCode() != 0 ||
        !erros.trimmed().isEmpty())
        throw std::runtime_error("isql-fb failed: " + erros.toStdString());
    return saida;
}
