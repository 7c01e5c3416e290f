#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// When this process first saw each coupon row it may end, so that its end can say how long the row
// waited from then: TB_CUPOM has no insert time. A row is seen in a load of the waiting queue, or,
// when this process never saw it waiting (a claim cut short before it started), as the claim the
// recovery reads. A row is forgotten once it has been missing from the loads of its kind for
// kToleranciaNs and no recovery read it meanwhile: ended here or elsewhere, or deleted; an end
// after that is not measured. Times are nanoseconds of a steady clock. Not thread-safe: its owner
// guards it.
class TCuponsVistos final
{
public:
    static constexpr qint64 kToleranciaNs = 10LL * 60 * 1000 * 1000 * 1000;

    struct TEncerramento {
        QString tipo;                   // as seen ("V" or "C"); empty for a row never seen
        std::optional<qint64> esperaNs; // from first sight to the end; none for a row never seen
    };

    // Every waiting row of kind aTipo that this process's monitor may take, as a load read them.
    void emEspera(const QString& aTipo, const QList<qint32>& aIds, qint64 aAgoraNs);
    // A claim the recovery read: the row is kept, and seen now when it was not seen before.
    void reivindicado(qint32 aId, const QString& aTipo, qint64 aAgoraNs);
    // The row ended with STATUS_CUPOM aStatusCupom. Its entry stays, marked, until it is
    // forgotten or the recovery asks for it (statusDoFim).
    TEncerramento encerra(qint32 aId, const QString& aStatusCupom, qint64 aAgoraNs);
    // The STATUS_CUPOM a row ended with since it was seen; empty while it has not ended. Forgets
    // an ended row.
    QString statusDoFim(qint32 aId);

    qsizetype tamanho() const { return m_cupons.size(); }

private:
    struct TVisto {
        QString tipo;
        qint64 vistoNs = 0;
        std::optional<qint64> ausenteDesdeNs;
        QString encerradoCom;
    };

    QHash<qint32, TVisto> m_cupons;
};
