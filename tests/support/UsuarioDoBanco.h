#pragma once

#include <QString>
#include <QStringList>

// A user of one test's own on the local Firebird server, with a name and a password drawn at
// random, dropped when the object goes. Users belong to the whole server, so the name carries the
// process and a counter, and the object must go before the database it was made through.
class UsuarioDoBanco final
{
public:
    explicit UsuarioDoBanco(QString aBanco);
    ~UsuarioDoBanco();
    UsuarioDoBanco(const UsuarioDoBanco&) = delete;
    UsuarioDoBanco& operator=(const UsuarioDoBanco&) = delete;

    const QString& nome() const { return m_nome; }
    const QString& senha() const { return m_senha; }

private:
    QString m_banco;
    QString m_nome;
    QString m_senha;
};

// Runs scripts/grant-database on the database with the arguments (--servico USER, --pdv USER) as
// the server's administrator; returns what it printed. Raises std::runtime_error when it fails.
QString concedePapeis(const QString& aBanco, const QStringList& aArgumentos);
