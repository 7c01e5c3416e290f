#pragma once

#include <QMap>
#include <QMutex>
#include <QString>

// What the front counts of itself since the process started, for GET /metrics: the requests by
// route and the answers by status. One for the process, as Prometheus counters are: they start
// at zero with the process, not with a front the window makes again after a change of settings.
class TContagemHttp final
{
public:
    static TContagemHttp& doProcesso();

    void pedido(const QString& aRota);
    void resposta(int aStatus);

    QMap<QString, quint64> pedidos() const;
    QMap<int, quint64> respostas() const;

private:
    TContagemHttp() = default;

    mutable QMutex m_trava;
    QMap<QString, quint64> m_pedidos;
    QMap<int, quint64> m_respostas;
};
