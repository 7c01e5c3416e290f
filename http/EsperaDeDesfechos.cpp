/*
 * Serves the latest outcomes and holds requests that want to wait for the next change. A request's
 * query is checked by pedidoDa. Then le reads the outcomes and the coupons newly waiting, and the
 * request is answered at once or parked in m_esperas with a single-shot timer. Each database
 * event, while anyone is interested, leads to one read that answers every parked request whose
 * view changed. A timer that runs out answers its request with a fresh read, or with 503 if that
 * read fails. m_marcas gets the queue and end instants from enfileirado and from every read.
 */
#include "http/EsperaDeDesfechos.h"

#include "common/Erro.h"
#include "data/EventosFb.h"
#include "http/EventosHttp.h"
#include "http/JsonDoPool.h"
#include "http/RespostaHttp.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTimer>
#include <limits>

namespace
{

using Status = QHttpServerResponder::StatusCode;

// depois stays empty when the client gives no highest ID, and such a request is never held.
// esperaMs 0 also answers at once.
struct Pedido {
    std::optional<qint32> depois;
    std::optional<QString> assinatura;
    int esperaMs = 0;
};

// It is the same shape as assinaturaDe's output: 16 lowercase hex digits.
const QRegularExpression kAssinatura(QStringLiteral("^[0-9a-f]{16}$"));

// The IDs are hashed in list order, each followed by a comma, and the first 16 hex digits are
// kept. For example, [12, 10] hashes "12,10,". The comma keeps [1, 23] apart from [12, 3].
QString assinaturaDe(const QList<TDesfechoHttp>& aDesfechos)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const TDesfechoHttp& desfecho : aDesfechos)
        hash.addData(QByteArray::number(desfecho.id) + ',');
    return QString::fromLatin1(hash.result().toHex().left(16));
}

// Any item that is present but malformed makes the whole query invalid; absent items keep Pedido's
// defaults. For example, depois=-1 or depois=2147483648 is refused, since it is outside 0 to the
// qint32 maximum. esperar=5 with a maximum of 30 gives 5000 ms, and "1.5" fails toInt.
std::optional<Pedido> pedidoDa(const QUrlQuery& aConsulta, int aEsperaMaxima)
{
    Pedido pedido;
    bool numero = true;
    if (aConsulta.hasQueryItem(QStringLiteral("depois"))) {
        const qint64 depois =
            aConsulta.queryItemValue(QStringLiteral("depois")).toLongLong(&numero);
        if (!numero || depois < 0 || depois > std::numeric_limits<qint32>::max())
            return std::nullopt;
        pedido.depois = static_cast<qint32>(depois);
    }
    if (aConsulta.hasQueryItem(QStringLiteral("lista"))) {
        pedido.assinatura = aConsulta.queryItemValue(QStringLiteral("lista"));
        if (!kAssinatura.match(*pedido.assinatura).hasMatch())
            return std::nullopt;
    }
    if (aConsulta.hasQueryItem(QStringLiteral("esperar"))) {
        const int segundos = aConsulta.queryItemValue(QStringLiteral("esperar")).toInt(&numero);
        if (!numero || segundos < 0 || segundos > aEsperaMaxima)
            return std::nullopt;
        pedido.esperaMs = segundos * 1000;
    }
    return pedido;
}

} // namespace

TEsperaDeDesfechos::TEsperaDeDesfechos(TEstadoDoPool& aPool)
    : m_pool(aPool)
{
}

TEsperaDeDesfechos::~TEsperaDeDesfechos()
{
    // No delivery may reach this object once it starts to go.
    m_eventos.reset();
}

void TEsperaDeDesfechos::enfileirado(qint32 aId)
{
    m_marcas.enfileirado(aId, TInstanteHttp::agora());
}

// A listener that is still registered is kept. Otherwise a new one replaces it, and the unique_ptr
// destroys the old one.
void TEsperaDeDesfechos::registraEventos()
{
    if (m_eventos && m_eventos->registrado())
        return;
    m_eventos = EventosHttp::ouve(this,
                                  QList<QByteArray>{QByteArrayLiteral("VORANTIS_PROCESSADO"),
                                                    QByteArrayLiteral("VORANTIS_FILA")},
                                  [this] { aoChegarEvento(); });
}

// The interest lasts for as long as a wait is open or for kInteresseMs after the last request, on
// the monotonic clock.
bool TEsperaDeDesfechos::interessado() const
{
    return !m_esperas.empty() ||
           TInstanteHttp::agora().monotonoMs - m_ultimoPedidoMs < kInteresseMs;
}

TEsperaDeDesfechos::Leitura TEsperaDeDesfechos::le()
{
    // The flag is saved first so that m_marcas learns whether the previous reads followed every
    // event.
    const bool seguiu = m_seguindo;
    // Until this read is done: a read that fails leaves the next one without times.
    m_seguindo = false;
    Leitura leitura;
    leitura.desfechos = m_pool.desfechos();
    QList<qint32> processados;
    processados.reserve(leitura.desfechos.size());
    for (const TDesfechoHttp& desfecho : leitura.desfechos)
        processados.append(desfecho.id);
    // The outcomes come with the highest ID first, so the first is the newest processed; an empty
    // list counts as 0.
    const qint32 maiorProcessado = processados.isEmpty() ? 0 : processados.first();
    // Above the newest outcome there are only coupons that have not ended.
    const QList<qint32> novos = m_pool.emEsperaDepois(std::max(maiorProcessado, m_maiorEmEspera));
    // m_maiorEmEspera only grows, so each read fetches only the waiting IDs above any seen before.
    if (!novos.isEmpty())
        m_maiorEmEspera = std::max(m_maiorEmEspera, novos.last());
    m_marcas.leitura(processados, novos, TInstanteHttp::agora(), seguiu);
    // The interest was registered before this read, so whatever changes after it is announced.
    m_seguindo = m_eventos && m_eventos->registrado();
    // For example, processed [40, 37] and new waiting [41, 43] give ultimoId 43.
    leitura.ultimoId = std::max(maiorProcessado, m_maiorEmEspera);
    leitura.assinatura = assinaturaDe(leitura.desfechos);
    return leitura;
}

void TEsperaDeDesfechos::responde(QHttpServerResponder& aResponder, const Leitura& aLeitura)
{
    RespostaHttp::json(aResponder, jsonDosDesfechos(aLeitura.desfechos, m_marcas, aLeitura.ultimoId,
                                                    aLeitura.assinatura));
}

void TEsperaDeDesfechos::atende(const QUrlQuery& aConsulta, int aEsperaMaxima,
                                QHttpServerResponder& aResponder)
{
    const auto pedido = pedidoDa(aConsulta, aEsperaMaxima);
    if (!pedido) {
        RespostaHttp::erro(aResponder, Status::BadRequest,
                           QStringLiteral("dê, se quiser, depois (o maior id já visto, 0 ou mais), "
                                          "lista (a assinatura recebida) e esperar (0 a %1 "
                                          "segundos)")
                               .arg(aEsperaMaxima));
        return;
    }
    // The request time is stamped before the read, so events keep being followed for kInteresseMs
    // after it.
    m_ultimoPedidoMs = TInstanteHttp::agora().monotonoMs;
    registraEventos();
    const Leitura leitura = le();
    // Without lista, the read's own signature is taken, so only a higher ID or a later change ends
    // the wait.
    const QString assinatura = pedido->assinatura.value_or(leitura.assinatura);
    // For example, depois=43 with a matching signature and ultimoId 43 waits. ultimoId 44 or a
    // different signature answers at once.
    if (!pedido->depois || pedido->esperaMs == 0 || leitura.ultimoId > *pedido->depois ||
        leitura.assinatura != assinatura) {
        responde(aResponder, leitura);
        return;
    }
    // The timer captures the number, not an iterator. A wait already answered by an event is then
    // simply not found in venceu.
    const quint64 numero = ++m_proxima;
    // The QPointer becomes null when the socket goes away, which marks the wait as abandoned.
    QPointer<QTcpSocket> socket = aResponder.socket();
    m_esperas.push_back({numero, *pedido->depois, assinatura, socket, std::move(aResponder)});
    // A coarse timer may fire up to 5% early, ending a wait before the time the client asked.
    QTimer::singleShot(pedido->esperaMs, Qt::PreciseTimer, this,
                       [this, numero] { venceu(numero); });
}

void TEsperaDeDesfechos::aoChegarEvento()
{
    if (!m_eventos)
        return;
    try {
        if (!m_eventos->renova())
            return;
    } catch (const std::exception&) {
        // A failed renewal drops the listener, so the next request registers again. This event is
        // still read.
        m_eventos.reset();
    }
    if (!interessado()) {
        // When nobody is interested, the event goes unread, so the next read must not claim
        // continuity.
        m_seguindo = false;
        return;
    }
    Leitura leitura;
    try {
        leitura = le();
    } catch (const std::exception&) {
        // The waits end at their time, read again then.
        return;
    }
    // A coupon of a lower ID that ends late changes the list without raising the highest ID.
    for (auto it = m_esperas.begin(); it != m_esperas.end();) {
        const bool mudou = leitura.ultimoId > it->depois || leitura.assinatura != it->assinatura;
        if (it->socket && mudou)
            responde(it->responder, leitura);
        // Waits whose client left or whose view changed are dropped; the others keep waiting.
        it = (!it->socket || mudou) ? m_esperas.erase(it) : std::next(it);
    }
}

void TEsperaDeDesfechos::venceu(quint64 aNumero)
{
    // If no wait has the number, an event already answered it and nothing happens.
    for (auto it = m_esperas.begin(); it != m_esperas.end(); ++it) {
        if (it->numero != aNumero)
            continue;
        if (it->socket) {
            try {
                // The read happens at expiry, so the answer carries the list as it is then.
                responde(it->responder, le());
            } catch (const std::exception& e) {
                RespostaHttp::erro(it->responder, Status::ServiceUnavailable,
                                   mensagemDe(e).simplified());
            }
        }
        m_esperas.erase(it);
        return;
    }
}
