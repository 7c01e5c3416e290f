#pragma once

#include <QByteArray>
#include <QList>
#include <QThread>
#include <functional>
#include <memory>
#include <mutex>

class TServidorDoProxy;

// A TCP proxy on loopback between vorantis-pdv and the front, on a thread of its own, that
// forwards every byte both ways but cuts the client's connection for the requests it is told
// to: once the front's answer starts (the front did the work and the answer is lost), or as
// soon as the whole request has gone through (the front gets it and answers nobody). It
// records each request it saw.
class ProxyQueCorta final
{
public:
    enum class Corte { NaResposta, DepoisDoPedido };

    struct Pedido {
        QByteArray metodo;
        QByteArray caminho;
        QByteArray chave; // Idempotency-Key, null when none
        QByteArray corpo;
        bool cortado = false;
    };

    // aCorta gets each request's number, 1 for the first of all connections.
    ProxyQueCorta(quint16 aPortaDoServico, Corte aCorte, std::function<bool(int)> aCorta);
    ~ProxyQueCorta();
    ProxyQueCorta(const ProxyQueCorta&) = delete;
    ProxyQueCorta& operator=(const ProxyQueCorta&) = delete;

    quint16 porta() const { return m_porta; }
    QList<Pedido> pedidos() const;

private:
    friend class TServidorDoProxy;
    void registra(const Pedido& aPedido);

    QThread m_thread;
    // Lives on the thread: what runs there is handed to it.
    QObject m_ancora;
    std::unique_ptr<TServidorDoProxy> m_servidor;
    quint16 m_porta = 0;
    mutable std::mutex m_trava;
    QList<Pedido> m_pedidos;
};
