/*
 * Drives one coupon through the front as a chain of callbacks. envia posts it under a fresh
 * idempotency key, aoPostar reports the id, and aoLer either ends or calls aguarda for another
 * long poll. The chain stops when the coupon is processed, the deadline passes or a request fails.
 * Every path ends in termina, which hands the outcome to the end callback.
 */
#include "tools/pdv/CupomPelaApi.h"

namespace
{

// The longest wait the front holds a request for.
constexpr qint64 kEsperaMaximaS = 60;

} // namespace

TCupomPelaApi::TCupomPelaApi(TApiDeCupons& aApi, QObject* aPai)
    : QObject(aPai)
    , m_api(aApi)
{
}

void TCupomPelaApi::envia(const TPedido& aPedido, std::chrono::milliseconds aPrazo,
                          std::function<void(qint32)> aAoEnfileirar, AoTerminar aAoTerminar)
{
    m_chave = novaChaveDeIdempotencia();
    m_id = 0;
    m_prazo = QDeadlineTimer(aPrazo);
    m_aoEnfileirar = std::move(aAoEnfileirar);
    m_aoTerminar = std::move(aAoTerminar);
    // With an enqueue callback the post asks for no wait (0 s), so the id comes back at once.
    // Without one, the post itself holds for the remaining time.
    m_api.posta(aPedido, m_chave, m_aoEnfileirar ? 0 : segundosRestantes(),
                [this](const TRespostaDaApi& aResposta) { aoPostar(aResposta); });
}

int TCupomPelaApi::segundosRestantes() const
{
    const qint64 restaMs = m_prazo.remainingTime();
    // Rounds up to whole seconds and caps at the front's maximum: 1500 ms left gives 2 s, and
    // 120000 ms gives 60.
    return static_cast<int>(std::min(kEsperaMaximaS, (restaMs + 999) / 1000));
}

void TCupomPelaApi::aoPostar(const TRespostaDaApi& aResposta)
{
    if (aResposta.tipo != TRespostaDaApi::Tipo::Cupom) {
        TFimDoCupom fim;
        fim.mensagem = aResposta.mensagem;
        // With no answer it is unknown whether the post arrived, so the key is added to the
        // message.
        if (aResposta.tipo == TRespostaDaApi::Tipo::SemResposta)
            fim.mensagem += QStringLiteral("; se o pedido chegou ao Vorantis, o cupom está na "
                                           "fila sob a Idempotency-Key %1")
                                .arg(QString::fromLatin1(m_chave));
        termina(fim);
        return;
    }
    m_id = aResposta.id;
    if (m_aoEnfileirar)
        m_aoEnfileirar(m_id);
    // The post's answer may already carry the processed result, so it is examined the same way as
    // a read.
    aoLer(aResposta);
}

void TCupomPelaApi::aguarda()
{
    m_api.le(m_id, segundosRestantes(),
             [this](const TRespostaDaApi& aResposta) { aoLer(aResposta); });
}

void TCupomPelaApi::aoLer(const TRespostaDaApi& aResposta)
{
    TFimDoCupom fim;
    fim.id = m_id;
    if (aResposta.tipo != TRespostaDaApi::Tipo::Cupom) {
        fim.mensagem = aResposta.mensagem;
        termina(fim);
        return;
    }
    if (aResposta.processado) {
        fim.tipo = TFimDoCupom::Tipo::Resultado;
        fim.resultado = aResposta.resultado;
        termina(fim);
        return;
    }
    // Still unprocessed and out of time ends as a timeout; otherwise another long poll follows.
    if (m_prazo.hasExpired()) {
        fim.tipo = TFimDoCupom::Tipo::TempoEsgotado;
        termina(fim);
        return;
    }
    aguarda();
}

void TCupomPelaApi::termina(const TFimDoCupom& aFim)
{
    // The callback is moved out before it runs, so it may start a new envia on this same object.
    std::exchange(m_aoTerminar, {})(aFim);
}
