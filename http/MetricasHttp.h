#pragma once

#include "common/MetricasDoMonitor.h"

#include <QByteArray>
#include <QList>

class TContagemHttp;
struct TFilaHttp;
struct TResultadosHttp;

// What GET /metrics reads, at the moment it is asked.
struct TMetricasHttp {
    const TFilaHttp& fila;
    qint64 aparelhosEmQuarentena;
    const QList<TResultadosHttp>& resultados;
    qsizetype esperasAbertas;
    const TContagemHttp& contagem;
};

namespace MetricasHttp
{

inline constexpr const char* kTipoDoConteudo = "text/plain; version=0.0.4; charset=utf-8";

// The Prometheus text exposition format, version 0.0.4: what was read for the front, then the
// figures this process kept of its own monitor.
QByteArray texto(const TMetricasHttp& aMetricas,
                 const TMetricasDoMonitor& aDoMonitor = TMetricasDoMonitor::doProcesso());

} // namespace MetricasHttp
