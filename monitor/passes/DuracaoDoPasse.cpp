/*
 * Fixes a pass's time budget when constructed, from the ini interval, and reports whether it has
 * run out.
 */
#include "monitor/passes/DuracaoDoPasse.h"

#include "config/HelperIni.h"

#include <QtGlobal>

namespace
{

constexpr qint32 kIntervaloPadraoS = 3;

} // namespace

// qMax turns 0 or a negative value into 1 s; a setting of 5 gives 5000 ms.
TDuracaoDoPasse::TDuracaoDoPasse()
    : m_limiteMs(1000 * qint64(qMax(1, THelperIni::doLeInteger(ChavesIni::kSecaoConfiguracao,
                                                               ChavesIni::kIntervaloMonitoramento,
                                                               kIntervaloPadraoS))))
{
    m_desdeOInicio.start();
}

bool TDuracaoDoPasse::aceitaMais() const
{
    return !m_desdeOInicio.hasExpired(m_limiteMs);
}
