#pragma once

#include <QList>
#include <QMap>
#include <optional>

// One moment on two clocks: the steady one, for durations, and the wall clock, to show.
struct TInstanteHttp {
    qint64 monotonoMs = 0;
    qint64 epocaMs = 0; // milliseconds since 1970 (UTC)

    static TInstanteHttp agora();
};

// When the front saw each coupon start waiting and reach its outcome. TB_CUPOM keeps no time of
// its own, so these are the front's observations: exact for what it queued itself, and for the
// rest as close as the reads that follow the database's announcements. A coupon first met by a
// read that did not follow every announcement since the one before (the first read, or one after
// the front stopped following) gets no time there: it may have waited or ended at any moment.
class TMarcasDosCupons final
{
public:
    // aTamanhoDaLista: how many outcomes each read gives at most.
    explicit TMarcasDosCupons(qsizetype aTamanhoDaLista)
        : m_tamanhoDaLista(aTamanhoDaLista)
    {
    }

    // The front queued aId itself.
    void enfileirado(qint32 aId, const TInstanteHttp& aQuando);
    // What one read found: the newest processed coupons (highest ID first) and waiting ones.
    // aSeguiu: every announcement since the previous read was followed by a read.
    void leitura(const QList<qint32>& aProcessados, const QList<qint32>& aEmEspera,
                 const TInstanteHttp& aQuando, bool aSeguiu);

    std::optional<TInstanteHttp> desfechoDe(qint32 aId) const;
    // From entering the queue to the outcome, when both are known.
    std::optional<qint64> latenciaMsDe(qint32 aId) const;

    qsizetype tamanho() const { return m_marcas.size(); }

    // Past this many coupons the lowest IDs are forgotten (a queue that grows for hours).
    static constexpr qsizetype kMaximo = 20000;

private:
    struct Marca {
        bool esperaVista = false;
        std::optional<qint64> entrouMs; // steady clock
        bool desfechoVisto = false;
        std::optional<TInstanteHttp> desfecho;
    };

    qsizetype m_tamanhoDaLista;
    QMap<qint32, Marca> m_marcas;
};
