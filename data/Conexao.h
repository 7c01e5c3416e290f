#pragma once

#include "data/ComandosPreparados.h"
#include "data/Firebird.h"

#include <QByteArray>
#include <QString>
#include <functional>

// The program's one attachment to a Firebird server. Every statement runs in a transaction of
// its own that is committed when the statement completes (the module never handles
// transactions itself). The user of the connection is responsible for using it from one thread
// at a time (see TUsoExclusivo).
class TConexao final
{
public:
    TConexao();
    ~TConexao();
    TConexao(const TConexao&) = delete;
    TConexao& operator=(const TConexao&) = delete;

    // Runs before every connection attempt, the first and any later one.
    std::function<void(TConexao&)> BeforeConnect;

    void setDatabase(const QString& database) { m_database = database; }
    const QString& Database() const { return m_database; }
    void setUserName(const QString& usuario) { m_usuario = usuario; }
    const QString& UserName() const { return m_usuario; }
    // The SQL role the attachment takes (empty: none). A role the user was not granted is
    // ignored by the server: the attachment then has the user's own rights only.
    void setRole(const QString& papel) { m_papel = papel; }
    const QString& Role() const { return m_papel; }
    // The password is write-only: nothing but the attach reads it.
    void setPassword(const QString& senha) { m_senha = senha; }
    void setConnectTimeout(int segundos) { m_timeoutConexao = segundos; }
    // How long a statement waits for a row that another transaction holds locked.
    void setLockTimeout(int segundos);

    // Opens the connection when it is closed; raises Fb::EFirebird when the attempt fails and
    // then stays closed.
    void Open();
    // Creates the database file named by Database (default character set WIN1252) through the
    // server and leaves the connection open on it. BeforeConnect does not run.
    void CreateDatabase();
    // Detaches; a connection that was already lost is simply dropped. Never raises.
    void Close();
    bool Connected() const { return m_anexo.get() != nullptr; }
    // The open attachment, or null; for what a statement does not cover (event interest).
    Firebird::IAttachment* anexo() const { return m_anexo.get(); }

    // What one statement works with: the attachment, its transaction, and whether the statement
    // was sent for execution (after that a lost connection leaves its outcome unknown).
    struct Trabalho {
        Firebird::IAttachment* anexo;
        Firebird::ITransaction* transacao;
        bool enviado = false;
    };

    // Runs one statement's work in a transaction of its own and commits it. A closed connection
    // is opened first. When an open connection turns out to be dead (the server was restarted)
    // before anything that changes data was sent, it is opened again once and the work runs
    // again; otherwise the failure is raised and the next statement reconnects.
    void executa(const std::function<void(Trabalho&)>& trabalho);
    // The same in a read-only transaction, which costs the server far less to start and end;
    // for work that only reads.
    void le(const std::function<void(Trabalho&)>& trabalho);

    // The statements this attachment keeps prepared (see TComandosPreparados).
    TComandosPreparados& preparados() { return m_preparados; }
    // The next statements are prepared afresh, seeing the database as it is now.
    void esqueceComandos() { m_preparados.esqueceTodos(); }

private:
    enum class TAcesso { Escrita, Leitura };
    void executaCom(TAcesso aAcesso, const std::function<void(Trabalho&)>& trabalho);
    void executaUmaVez(TAcesso aAcesso, const std::function<void(Trabalho&)>& trabalho,
                       Trabalho& estado);
    QByteArray montaDpb(bool criacao) const;
    QByteArray destino() const;
    QByteArray montaTpb(TAcesso aAcesso) const;
    const QByteArray& tpb(TAcesso aAcesso);

    QString m_database;
    QString m_usuario;
    QString m_senha;
    QString m_papel;
    int m_timeoutConexao = 10;
    int m_timeoutBloqueio = 10;
    // The transaction parameters, built once for every statement that follows.
    QByteArray m_tpb;
    QByteArray m_tpbLeitura;
    // Released before the attachment they belong to.
    TComandosPreparados m_preparados;
    Fb::Ref<Firebird::IAttachment> m_anexo;
};
