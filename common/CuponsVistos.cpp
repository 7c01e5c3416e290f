/*
 * Records, per coupon id, when this process first saw the row so its end can report the wait.
 * emEspera and reivindicado create or refresh entries and clear the absence mark, and emEspera
 * also drops rows of the loaded kind missing for longer than kToleranciaNs. encerra marks the end
 * and gives the wait once, and statusDoFim hands the end status to the recovery and drops the
 * entry.
 */
#include "common/CuponsVistos.h"

#include <QSet>

void TCuponsVistos::emEspera(const QString& aTipo, const QList<qint32>& aIds, qint64 aAgoraNs)
{
    const QSet<qint32> presentes(aIds.cbegin(), aIds.cend());
    for (auto it = m_cupons.begin(); it != m_cupons.end();) {
        TVisto& visto = it.value();
        const bool presente = presentes.contains(it.key());
        if (visto.tipo != aTipo || presente) {
            ++it;
            continue;
        }
        // Strictly greater: a row marked absent at 0 s is still kept by a load at exactly 600 s
        // and erased by the next one.
        if (visto.ausenteDesdeNs && aAgoraNs - *visto.ausenteDesdeNs > kToleranciaNs) {
            it = m_cupons.erase(it);
            continue;
        }
        if (!visto.ausenteDesdeNs)
            visto.ausenteDesdeNs = aAgoraNs;
        ++it;
    }
    for (const qint32 id : presentes) {
        TVisto& visto = m_cupons[id];
        // A row that ended and waits again (put back by hand) is a new wait.
        if (visto.tipo.isEmpty() || !visto.encerradoCom.isEmpty())
            visto = TVisto{aTipo, aAgoraNs, std::nullopt, QString()};
        visto.ausenteDesdeNs.reset();
    }
}

void TCuponsVistos::reivindicado(qint32 aId, const QString& aTipo, qint64 aAgoraNs)
{
    TVisto& visto = m_cupons[aId];
    if (visto.tipo.isEmpty())
        visto = TVisto{aTipo, aAgoraNs, std::nullopt, QString()};
    visto.ausenteDesdeNs.reset();
}

TCuponsVistos::TEncerramento TCuponsVistos::encerra(qint32 aId, const QString& aStatusCupom,
                                                    qint64 aAgoraNs)
{
    const auto it = m_cupons.find(aId);
    if (it == m_cupons.end())
        return {};
    TVisto& visto = it.value();
    // An unknown id creates no entry. A second end of the same row gets no wait, so each row is
    // measured once, but its status is replaced.
    TEncerramento encerramento{visto.tipo, std::nullopt};
    if (visto.encerradoCom.isEmpty())
        encerramento.esperaNs = aAgoraNs - visto.vistoNs;
    visto.encerradoCom = aStatusCupom;
    return encerramento;
}

QString TCuponsVistos::statusDoFim(qint32 aId)
{
    const auto it = m_cupons.find(aId);
    if (it == m_cupons.end() || it->encerradoCom.isEmpty())
        return QString();
    QString status = it->encerradoCom;
    m_cupons.erase(it);
    return status;
}
