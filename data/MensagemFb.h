#pragma once

#include "data/Firebird.h"
#include "data/Valor.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The buffers through which values travel to and from the server, laid out by message metadata.

// A column of a result, as the server describes it.
struct TColuna {
    QString nome;
    bool inteira = false;
    // The most characters a text column holds; 0 for other columns and for text blobs.
    int largura = 0;
};

// The input message of one execution: every "?" of the statement with its value. Text bound
// to a blob column is written into a new blob; other text travels as VARCHAR and numbers as
// BIGINT, and the server converts them to the parameter's type.
class TMensagemEntrada final
{
public:
    TMensagemEntrada(Firebird::IMessageMetadata* descrita, const QList<TValor>& valores,
                     Firebird::IAttachment* anexo, Firebird::ITransaction* transacao);

    Firebird::IMessageMetadata* metadados() const { return m_metadados.get(); }
    unsigned char* buffer() { return reinterpret_cast<unsigned char*>(m_buffer.data()); }

private:
    Fb::Ref<Firebird::IMessageMetadata> m_metadados;
    QByteArray m_buffer;
};

// The output message of a statement: numbers come as BIGINT or DOUBLE, text and blobs as they
// are, and every other type is asked of the server as text.
class TLeitorDeLinha final
{
public:
    explicit TLeitorDeLinha(Firebird::IMessageMetadata* descrita);

    Firebird::IMessageMetadata* metadados() const { return m_metadados.get(); }
    const QList<TColuna>& colunas() const { return m_colunas; }
    bool temColunas() const { return !m_colunas.isEmpty(); }
    unsigned char* buffer() { return reinterpret_cast<unsigned char*>(m_buffer.data()); }

    // The row now in the buffer; blobs are read whole through the transaction.
    QList<TValor> le(Firebird::IAttachment* anexo, Firebird::ITransaction* transacao) const;

private:
    Fb::Ref<Firebird::IMessageMetadata> m_metadados;
    QList<TColuna> m_colunas;
    QByteArray m_buffer;
};
