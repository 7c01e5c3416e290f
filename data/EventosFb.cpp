/*
 * Keeps one Firebird event registration alive on an attachment of its own. registra opens the
 * connection and queues the interest with a block of counts built from the names. The client
 * library then calls Retorno once for that registration, and renova compares the counts it
 * delivered with the ones registered, then queues again with the delivered block so that later
 * posts are answered at once. Retorno is shared with the library by reference count, and desliga
 * cuts it off from the listener before the object lets go of it. Every failure path runs fecha
 * before raising.
 */
#include "data/EventosFb.h"

#include <atomic>
#include <mutex>
#include <optional>

namespace
{

constexpr unsigned char kVersaoDoBloco = 1;

// Counts are little-endian: bytes 01 02 00 00 give 0x0201 = 513.
quint32 leContagem(const unsigned char* p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// The counts of an event block, in the order of its names.
QList<quint32> contagensDe(const QByteArray& aBloco)
{
    QList<quint32> contagens;
    const auto* p = reinterpret_cast<const unsigned char*>(aBloco.constData());
    // Each entry is a length byte, the name and a four-byte count; the walk starts past the
    // version byte. For the name "AB" the block is 01 02 'A' 'B' c0..c3: i goes from 1 to 4, the
    // count is read at 4..7, and i becomes 8, the size, so the loop ends.
    qsizetype i = 1;
    while (i < aBloco.size()) {
        i += 1 + p[i];
        // A truncated trailing entry ends the walk instead of reading past the block.
        if (i + 4 > aBloco.size())
            break;
        contagens.append(leContagem(p + i));
        i += 4;
    }
    return contagens;
}

[[noreturn]] void lancaQueda()
{
    throw Fb::EFirebird(QStringLiteral("A conexão de avisos com o banco de dados caiu"), {});
}

} // namespace

// What the client library calls for one registration: Firebird delivers once per registration,
// and also calls with nothing when a registration is dropped. The library holds references of its
// own (addRef/release), so the object outlives the listener while a call may still be in flight.
class TEventosFb::Retorno final
    : public Firebird::IEventCallbackImpl<TEventosFb::Retorno, Firebird::ThrowStatusWrapper>
{
public:
    explicit Retorno(std::function<void()> aAoChegar)
        : m_aoChegar(std::move(aAoChegar))
    {
    }

    void addRef() override { ++m_referencias; }
    int release() override
    {
        // Whoever drops the last reference, this object or the library, deletes it.
        const int restantes = --m_referencias;
        if (restantes == 0)
            delete this;
        return restantes;
    }

    void eventCallbackFunction(unsigned aTamanho, const unsigned char* aDados) override
    {
        std::function<void()> aviso;
        {
            std::lock_guard travado(m_trava);
            // Only the first call counts; later ones, including the empty call made when a
            // registration is dropped, are ignored.
            if (m_entregue)
                return;
            m_entregue = true;
            // A null data pointer is stored as an empty array, which renova sees as a size
            // mismatch.
            m_recebido = QByteArray(reinterpret_cast<const char*>(aDados),
                                    static_cast<qsizetype>(aDados ? aTamanho : 0));
            // The listener is copied under the lock and run outside it, so a listener that calls
            // recebido does not block on the non-recursive mutex.
            aviso = m_aoChegar;
        }
        if (aviso)
            aviso();
    }

    // What the delivery brought; nothing when none came yet.
    std::optional<QByteArray> recebido()
    {
        std::lock_guard travado(m_trava);
        return m_entregue ? std::optional(m_recebido) : std::nullopt;
    }

    // Nothing reaches the listener after this returns.
    void desliga()
    {
        std::lock_guard travado(m_trava);
        m_aoChegar = nullptr;
    }

private:
    // Starts at 1: the reference that TEventosFb holds from new.
    std::atomic<int> m_referencias{1};
    std::mutex m_trava;
    std::function<void()> m_aoChegar;
    bool m_entregue = false;
    QByteArray m_recebido;
};

TEventosFb::TEventosFb(QList<QByteArray> aNomes, std::function<void()> aAoChegar)
    : m_nomes(std::move(aNomes))
    , m_aoChegar(std::move(aAoChegar))
{
    // All counts start at zero.
    m_contagens = bloco();
}

TEventosFb::~TEventosFb()
{
    fecha();
}

QByteArray TEventosFb::bloco() const
{
    QByteArray bloco(1, char(kVersaoDoBloco));
    for (const QByteArray& nome : m_nomes) {
        bloco.append(char(nome.size()));
        bloco.append(nome);
        bloco.append(4, '\0');
    }
    return bloco;
}

void TEventosFb::enfileira()
{
    // A fresh Retorno per registration, so the delivered flag of the previous one does not carry
    // over.
    m_retorno = new Retorno(m_aoChegar);
    Fb::Status st;
    Fb::chama([&] {
        m_eventos = m_conexao.anexo()->queEvents(
            &st, m_retorno, static_cast<unsigned>(m_contagens.size()),
            reinterpret_cast<const unsigned char*>(m_contagens.constData()));
    });
}

void TEventosFb::soltaRegistro()
{
    if (m_retorno) {
        // Cut off first, so that a library call still in flight on the old callback no longer
        // reaches the listener once this reference goes.
        m_retorno->desliga();
        m_retorno->release();
        m_retorno = nullptr;
    }
}

void TEventosFb::registra()
{
    fecha();
    m_contagens = bloco();
    // The server answers a new registration at once with the current counts, which renova must not
    // report as news.
    m_primeira = true;
    try {
        m_conexao.Open();
        enfileira();
    } catch (...) {
        fecha();
        throw;
    }
}

bool TEventosFb::renova()
{
    if (!m_eventos)
        lancaQueda();
    const std::optional<QByteArray> entrega = m_retorno->recebido();
    if (!entrega)
        return false;
    const QByteArray& recebido = *entrega;
    // A block of another size, an empty one included, means the registration was dropped.
    if (recebido.size() != m_contagens.size()) {
        fecha();
        lancaQueda();
    }
    const QList<quint32> antes = contagensDe(m_contagens);
    const QList<quint32> depois = contagensDe(recebido);
    bool subiu = false;
    // Any count that rose is enough: before {3,5}, after {3,6} gives true.
    for (qsizetype i = 0; i < antes.size() && i < depois.size(); ++i)
        subiu = subiu || depois[i] > antes[i];
    const bool primeira = std::exchange(m_primeira, false);
    m_contagens = recebido;
    soltaRegistro();
    m_eventos->release();
    m_eventos = nullptr;
    try {
        enfileira();
    } catch (...) {
        fecha();
        throw;
    }
    return subiu && !primeira;
}

void TEventosFb::verifica()
{
    if (!m_conexao.Connected())
        lancaQueda();
    Fb::Status st;
    try {
        Fb::chama([&] { m_conexao.anexo()->ping(&st); });
    } catch (...) {
        fecha();
        throw;
    }
}

void TEventosFb::fecha()
{
    if (m_retorno)
        m_retorno->desliga();
    if (m_eventos) {
        Firebird::CheckStatusWrapper st(Fb::master()->getStatus());
        // When cancel reports an error, the handle is released here instead.
        m_eventos->cancel(&st);
        if (st.getState() & Firebird::IStatus::STATE_ERRORS)
            m_eventos->release();
        st.dispose();
        m_eventos = nullptr;
    }
    soltaRegistro();
    m_conexao.Close();
}
