#pragma once

#include "common/MetricasDoMonitor.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

struct TAparelhoHttp;
struct TFilaHttp;

// The devices as GET /v1/aparelhos shows them, with what this process's figures hold of each
// (its last call, a call in progress), and the queue as GET /v1/fila does.
QJsonArray jsonDosAparelhos(const QList<TAparelhoHttp>& aAparelhos,
                            const TMetricasDoMonitor& aMetricas = TMetricasDoMonitor::doProcesso());
QJsonObject jsonDaFila(const TFilaHttp& aFila);
