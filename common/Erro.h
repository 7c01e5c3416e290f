#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The program's own failure: an exception that carries a message for the operator.
class EVorantis : public std::exception
{
public:
    explicit EVorantis(QString mensagem);

    const QString& mensagem() const noexcept { return m_mensagem; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_mensagem;
    QByteArray m_utf8;
};

// The message of any caught exception, in the form the operator reads it.
QString mensagemDe(const std::exception& e);

// Text of a failure caught by a layer: its bracketed context (which ends in ": "),
// a line break, then the caught message.
QString comContexto(const QString& contexto, const QString& mensagem);

// Raises a new EVorantis whose message is the caught one behind the layer's context.
[[noreturn]] void relancaComContexto(const QString& contexto, const std::exception& causa);
