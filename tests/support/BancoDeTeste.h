#pragma once

#include "support/Ambiente.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

class TConexao;

// A coupon row as a point-of-sale program inserts it. A null QVariant leaves the column null.
struct CupomDeTeste {
    QVariant tipo = QStringLiteral("V");
    QVariant status = QStringLiteral("A");
    QVariant xml = QStringLiteral("<CFe><infCFe versaoDadosEnt=\"0.07\"/></CFe>");
    QVariant nVenda = QStringLiteral("1");
    QVariant numeroCaixa = 1;
    QVariant numeroSerieSat;
    QVariant tentativas;
};

// A device row as the registry window leaves it.
struct AparelhoDeTeste {
    QVariant numeroSerie = QStringLiteral("900004019");
    QVariant status = QStringLiteral("A");
    QVariant autorizacoes = 0;
    QVariant caminhoDll = QStringLiteral("/opt/sat/libsat.so");
    QVariant chamadaDll = QStringLiteral("STDCALL");
    QVariant codigoAtivacao = QStringLiteral("12345678");
    QVariant versao = QStringLiteral("0,07");
};

// A fresh database of one test's own on the local Firebird server, made from db/schema.sql in a
// folder the server can write, and deleted when the object goes.
//
// Construct a DiretorioDeTrabalho first: the constructor writes [CONEXAO] DATABASE, USUARIO and
// SENHA into the working directory's Config.ini, so a Tdm created afterwards connects to this
// database. Destroy every Tdm before this object (declare it after the BancoDeTeste), so none is
// attached to the file when it is deleted.
//
// The helpers run plain SQL on a connection of their own, as a point-of-sale program would;
// isql() runs a script through the isql-fb tool itself. Values come back as QVariant: null
// columns as QVariant(), integers as qint64, text (blobs too) as QString.
class BancoDeTeste
{
public:
    BancoDeTeste();
    ~BancoDeTeste();
    BancoDeTeste(const BancoDeTeste&) = delete;
    BancoDeTeste& operator=(const BancoDeTeste&) = delete;

    // The database file.
    QString caminho() const { return m_caminho; }

    void executa(const QString& sql, const QVariantMap& parametros = {});
    QList<QVariantMap> consulta(const QString& sql, const QVariantMap& parametros = {});

    // Inserts a row and returns the ID that the database gave it.
    qint32 insereCupom(const CupomDeTeste& cupom = {});
    qint32 insereAparelho(const AparelhoDeTeste& aparelho = {});

    // Every column of one row; an empty map when there is no such row.
    QVariantMap cupom(qint32 id);
    QVariantMap aparelho(qint32 id);

    // Runs a script with isql-fb on this database, connected in WIN1252, and returns what it
    // printed. Raises std::runtime_error when isql-fb fails.
    QString isql(const QString& script) const;
    // The same on any database file; a negative limit waits for isql-fb as long as it takes.
    static QString isqlEm(const QString& caminho, const QString& script, int limiteMs = 60000);
    // Runs scripts/upgrade-database on this database, as an installer does; its exit code, and
    // what it printed in aSaida.
    int atualizaComScript(QByteArray* aSaida = nullptr) const;

    // The credentials of the local server (VORANTIS_DB_USER / VORANTIS_DB_PASSWORD or defaults).
    static QString usuario();
    static QString senha();

    // Creates a database file from db/schema.sql with scripts/create-database, as the set-up
    // does. Raises std::runtime_error when the script fails.
    static void criaComScript(const QString& arquivo);
    // The statements of db/schema.sql, one by one.
    static QStringList comandosDoEsquema();

private:
    TConexao& conexao();

    PastaDeTeste m_pasta;
    QString m_caminho;
    std::unique_ptr<TConexao> m_conexao;
};
