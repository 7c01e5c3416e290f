#pragma once

#include "common/Erro.h"

#include <QList>
#include <firebird/Interface.h>

// Thin helpers over the Firebird client library's object interface, shared by the connection
// and the statements. Every failure of the client library becomes an EFirebird.
namespace Fb
{

Firebird::IMaster* master();
Firebird::IUtil* util();
Firebird::IProvider* provedor();

// Character set ids of the Firebird catalogue that the layer cares about.
inline constexpr unsigned kCharsetNone = 0;
inline constexpr unsigned kCharsetOctets = 1;
inline constexpr unsigned kCharsetWin1252 = 53;

// A failure reported by the client library: the driver's own message and its error codes.
class EFirebird : public EVorantis
{
public:
    EFirebird(QString mensagem, QList<qint64> codigos);

    const QList<qint64>& codigos() const noexcept { return m_codigos; }
    bool contem(qint64 codigo) const noexcept { return m_codigos.contains(codigo); }

    // The link to the server is gone (server stopped or restarted, network failure): the
    // attachment cannot be used any more and a new one is needed.
    bool conexaoPerdida() const noexcept;

private:
    QList<qint64> m_codigos;
};

// Turns the status of a failed call into an EFirebird.
[[noreturn]] void lanca(const Firebird::IStatus* status);

// A status wrapper that throws EFirebird; disposes of its status when it goes.
class Status final
{
public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    Firebird::ThrowStatusWrapper* operator&() { return &m_wrapper; }

private:
    Firebird::ThrowStatusWrapper m_wrapper;
};

// Runs a piece of client-library code and turns its FbException into an EFirebird.
template <typename F> decltype(auto) chama(F&& f)
{
    try {
        return f();
    } catch (const Firebird::FbException& e) {
        lanca(e.getStatus());
    }
}

// Owns one reference of a client-library interface and releases (or disposes of) it when it goes.
template <typename T> class Ref final
{
public:
    Ref() = default;
    explicit Ref(T* p)
        : m_p(p)
    {
    }
    ~Ref() { reset(); }
    Ref(Ref&& outro) noexcept
        : m_p(outro.solta())
    {
    }
    Ref& operator=(Ref&& outro) noexcept
    {
        if (this != &outro) {
            reset();
            m_p = outro.solta();
        }
        return *this;
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    // Gives the reference up without releasing it (after a call that released it already).
    T* solta()
    {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }
    void reset(T* p = nullptr)
    {
        if (m_p) {
            if constexpr (requires { m_p->release(); })
                m_p->release();
            else
                m_p->dispose();
        }
        m_p = p;
    }

private:
    T* m_p = nullptr;
};

} // namespace Fb
