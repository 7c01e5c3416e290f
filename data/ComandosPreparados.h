#pragma once

#include "data/Firebird.h"

#include <QByteArray>
#include <QHash>
#include <memory>

// The statements one attachment has prepared, by their text, so that a statement run again and
// again is prepared once. What a statement sees of the database (a trigger or an index created
// since) is fixed when it is prepared: the owner forgets them all at the start of every pass and
// whenever the attachment goes, and forgets one that failed.
class TComandosPreparados final
{
public:
    struct TPreparado {
        Fb::Ref<Firebird::IStatement> comando;
        Fb::Ref<Firebird::IMessageMetadata> entrada;
        Fb::Ref<Firebird::IMessageMetadata> saida;
        bool temCursor = false;
    };

    // The statement of aTexto, prepared now in aTransacao when it is not kept yet.
    TPreparado& obtem(Firebird::IAttachment* aAnexo, Firebird::ITransaction* aTransacao,
                      const QByteArray& aTexto);
    void esquece(const QByteArray& aTexto);
    void esqueceTodos();

private:
    // Texts built with a variable part (a list of devices) make new statements; past this many
    // the oldest ones are not worth keeping apart from the rest.
    static constexpr qsizetype kMaximo = 64;

    QHash<QByteArray, std::shared_ptr<TPreparado>> m_preparados;
};
