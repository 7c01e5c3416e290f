/*
 * Keeps the persistence module to one thread at a time. A TTurno holds the mutex and records its
 * thread as owner while it lives, and a Cessao lends that ownership to another thread and restores
 * it afterwards. An Entrada made with the module marks its thread as inside one operation, and
 * stops the program through violacao when another thread interferes.
 */
#include "data/UsoExclusivo.h"

#include <QtGlobal>

namespace
{

QString nomeDe(Qt::HANDLE thread)
{
    return QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(thread), 0, 16);
}

} // namespace

TUsoExclusivo::Entrada::Entrada(TUsoExclusivo& uso)
{
    const Qt::HANDLE eu = QThread::currentThreadId();
    const QString problema = uso.violacao(eu);
    if (!problema.isEmpty())
        qFatal("%s", qUtf8Printable(problema));
    Qt::HANDLE livre = nullptr;
    // An operation that calls another one from the same thread keeps the outer mark.
    if (uso.m_emUso.compare_exchange_strong(livre, eu))
        m_uso = &uso;
}

TUsoExclusivo::Entrada::~Entrada()
{
    // Only the Entrada that set the mark clears it; one that found the mark already held by its
    // own thread has m_uso null.
    if (m_uso)
        m_uso->m_emUso.store(nullptr);
}

QString TUsoExclusivo::violacao(Qt::HANDLE chamador) const
{
    const Qt::HANDLE dono = m_dono.load();
    if (dono && dono != chamador)
        return QStringLiteral(
                   "O módulo de dados foi usado pela thread %1 durante a vez da thread %2")
            .arg(nomeDe(chamador), nomeDe(dono));
    const Qt::HANDLE emUso = m_emUso.load();
    if (emUso && emUso != chamador)
        return QStringLiteral(
                   "O módulo de dados foi usado pela thread %1 enquanto a thread %2 o usava")
            .arg(nomeDe(chamador), nomeDe(emUso));
    return {};
}

TTurno::TTurno(TUsoExclusivo& uso)
    : m_uso(&uso)
{
    uso.m_vez.lock();
    uso.m_dono.store(QThread::currentThreadId());
}

TTurno::TTurno(TUsoExclusivo& uso, Adotado)
    : m_uso(&uso)
{
    // tenta has already locked the mutex, so this constructor only records the owner.
    uso.m_dono.store(QThread::currentThreadId());
}

std::optional<TTurno> TTurno::tenta(TUsoExclusivo& uso)
{
    if (!uso.m_vez.try_lock())
        return std::nullopt;
    return std::optional<TTurno>(TTurno(uso, Adotado{}));
}

TTurno::TTurno(TTurno&& outro) noexcept
    : m_uso(outro.m_uso)
{
    // Nulling the source leaves exactly one object that will unlock.
    outro.m_uso = nullptr;
}

TTurno::~TTurno()
{
    if (!m_uso)
        return;
    // The owner is cleared before unlocking, so this store cannot overwrite the owner set by the
    // next holder.
    m_uso->m_dono.store(nullptr);
    m_uso->m_vez.unlock();
}

TTurno::Cessao::Cessao(const TTurno& turno)
    : m_uso(turno.m_uso)
    , m_anterior(m_uso->m_dono.exchange(QThread::currentThreadId()))
{
}

TTurno::Cessao::~Cessao()
{
    m_uso->m_dono.store(m_anterior);
}
