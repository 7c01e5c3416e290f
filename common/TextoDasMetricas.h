#pragma once

#include <QByteArray>

struct TRetratoDasMetricas;

// The monitor's own figures (TMetricasDoMonitor) in the Prometheus text format 0.0.4, one family
// after the other.
QByteArray textoDasMetricas(const TRetratoDasMetricas& aRetrato);
