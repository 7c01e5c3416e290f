#pragma once

#include "common/MetricasDoMonitor.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

struct TAparelhoHttp;
struct TDesfechoHttp;
struct TFilaHttp;
class TMarcasDosCupons;

// The devices as GET /v1/aparelhos shows them, with what this process's figures hold of each
// (its last call, a call in progress), the queue as GET /v1/fila does, and the latest outcomes,
// with the times the front saw, as GET /v1/desfechos does.
QJsonArray jsonDosAparelhos(const QList<TAparelhoHttp>& aAparelhos,
                            const TMetricasDoMonitor& aMetricas = TMetricasDoMonitor::doProcesso());
QJsonObject jsonDaFila(const TFilaHttp& aFila);
QJsonObject jsonDosDesfechos(const QList<TDesfechoHttp>& aDesfechos,
                             const TMarcasDosCupons& aMarcas, qint32 aUltimoId,
                             const QString& aAssinatura);
