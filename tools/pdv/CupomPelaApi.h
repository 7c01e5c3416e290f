#pragma once

#include "tools/pdv/ApiDeCupons.h"

#include <QDeadlineTimer>
#include <QObject>
#include <chrono>
#include <functional>

struct TFimDoCupom {
    enum class Tipo { Resultado, TempoEsgotado, Falha };
    Tipo tipo = Tipo::Falha;
    // 0 when the front never gave one.
    qint32 id = 0;
    TResultado resultado;
    // Falha: one line.
    QString mensagem;
};

// One sale or cancellation through the front, as a cashier's station makes it: posted under a
// key of its own, so that no attempt after a lost answer makes a second coupon, then held in
// long polls (never a loop of reads) until the front says it is processed or the time is over.
class TCupomPelaApi final : public QObject
{
public:
    using AoTerminar = std::function<void(const TFimDoCupom&)>;

    explicit TCupomPelaApi(TApiDeCupons& aApi, QObject* aPai = nullptr);

    // aAoEnfileirar, when given, is called with the id once the front has queued the coupon; the
    // post then comes back at once instead of waiting for the result, which costs a request.
    void envia(const TPedido& aPedido, std::chrono::milliseconds aPrazo,
               std::function<void(qint32)> aAoEnfileirar, AoTerminar aAoTerminar);

private:
    void aoPostar(const TRespostaDaApi& aResposta);
    void aguarda();
    void aoLer(const TRespostaDaApi& aResposta);
    // The seconds a request may hold: what is left of the time, within the front's maximum.
    int segundosRestantes() const;
    void termina(const TFimDoCupom& aFim);

    TApiDeCupons& m_api;
    QByteArray m_chave;
    qint32 m_id = 0;
    QDeadlineTimer m_prazo;
    std::function<void(qint32)> m_aoEnfileirar;
    AoTerminar m_aoTerminar;
};
