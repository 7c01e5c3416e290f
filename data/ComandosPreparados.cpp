/*
 * Keeps prepared Firebird statements keyed by the exact bytes of their text, so texts that differ
 * even in spacing are prepared apart. Each entry holds the statement, its input and output
 * metadata, and whether it returns a cursor.
 */
#include "data/ComandosPreparados.h"

#include <ibase.h>

TComandosPreparados::TPreparado& TComandosPreparados::obtem(Firebird::IAttachment* aAnexo,
                                                            Firebird::ITransaction* aTransacao,
                                                            const QByteArray& aTexto)
{
    // A kept statement is returned without any call to the server.
    if (const auto guardado = m_preparados.constFind(aTexto); guardado != m_preparados.cend())
        return **guardado;
    auto preparado = std::make_shared<TPreparado>();
    Fb::Status st;
    // If anything here raises, the insert below is skipped, so a failing text is prepared again on
    // its next use.
    Fb::chama([&] {
        preparado->comando.reset(aAnexo->prepare(
            &st, aTransacao, static_cast<unsigned>(aTexto.size()), aTexto.constData(),
            SQL_DIALECT_V6, Firebird::IStatement::PREPARE_PREFETCH_METADATA));
        preparado->entrada.reset(preparado->comando->getInputMetadata(&st));
        preparado->saida.reset(preparado->comando->getOutputMetadata(&st));
        preparado->temCursor =
            (preparado->comando->getFlags(&st) & Firebird::IStatement::FLAG_HAS_CURSOR) != 0;
    });
    // A full cache is emptied as a whole: with kMaximo 64, the 65th distinct text clears the other
    // 64 and becomes the only entry.
    if (m_preparados.size() >= kMaximo)
        m_preparados.clear();
    // The returned reference stays valid across later inserts because the entry lives behind a
    // shared_ptr, but esquece or a clear destroys it.
    return **m_preparados.insert(aTexto, preparado);
}

void TComandosPreparados::esquece(const QByteArray& aTexto)
{
    m_preparados.remove(aTexto);
}

void TComandosPreparados::esqueceTodos()
{
    m_preparados.clear();
}
