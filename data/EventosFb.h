#pragma once

#include "data/Conexao.h"

#include <QByteArray>
#include <QList>
#include <functional>

// Interest in named events that the database posts (POST_EVENT), on an attachment of its own so
// that waiting for them never gets in the way of the statements of another connection.
//
// One thread drives the object. Firebird delivers each event on a thread of the client library:
// aoChegar runs there, once per delivery, and must only hand the news over (wake a thread, post
// to an event loop); the driving thread then calls renova(), which registers the interest again
// and says whether any count rose. Posts that come between a delivery and renova() are not lost:
// renova() registers with the counts of that delivery, so the server answers at once.
class TEventosFb final
{
public:
    TEventosFb(QList<QByteArray> aNomes, std::function<void()> aAoChegar);
    ~TEventosFb();
    TEventosFb(const TEventosFb&) = delete;
    TEventosFb& operator=(const TEventosFb&) = delete;

    // The connection to listen on; set it up before registra (BeforeConnect runs as usual).
    TConexao& conexao() { return m_conexao; }

    // Opens the connection and registers the interest. Raises Fb::EFirebird when the database
    // cannot be reached; the object then stays unregistered.
    void registra();
    bool registrado() const { return m_eventos != nullptr; }

    // After a delivery: registers again. True when a count rose since the previous delivery
    // (the server answers every registration at once with the counts as they are, so the first
    // delivery after registra is no news). False without a delivery for the current
    // registration. A delivery that carries nothing means the server dropped the registration:
    // raises Fb::EFirebird and leaves the object closed.
    bool renova();

    // Asks the server whether the attachment is still alive; raises Fb::EFirebird and closes
    // when it is not.
    void verifica();

    // Drops the interest and detaches. Never raises.
    void fecha();

private:
    class Retorno;

    QByteArray bloco() const;
    void enfileira();
    void soltaRegistro();

    QList<QByteArray> m_nomes;
    std::function<void()> m_aoChegar;
    TConexao m_conexao;
    // The callback of the current registration, one reference held.
    Retorno* m_retorno = nullptr;
    Firebird::IEvents* m_eventos = nullptr;
    QByteArray m_contagens;
    bool m_primeira = true;
};
