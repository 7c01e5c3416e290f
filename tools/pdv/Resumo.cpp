/*
 * Counts each outcome under one mutex so that stations on several threads can register at once,
 * keeps latencies only for sales that ended in "F" or "E", and formats the summary with comma
 * decimals.
 */
#include "tools/pdv/Resumo.h"

#include <algorithm>
#include <cmath>

namespace
{

QString numero(double aValor, int aCasas)
{
    // The decimal point becomes a comma: 2.5 with one place prints as 2,5.
    return QString::number(aValor, 'f', aCasas).replace(u'.', u',');
}

// First line of a message, short enough for one line of the summary.
QString resumida(const QString& aMensagem)
{
    // Messages that share their first line are counted together; a blank first line falls back on
    // the whole message flattened.
    QString linha = aMensagem.section(u'\n', 0, 0).simplified();
    if (linha.isEmpty())
        linha = aMensagem.simplified();
    // A longer line is cut to 87 characters plus three dots, so no line exceeds 90.
    if (linha.size() > 90)
        linha = linha.left(87) + QStringLiteral("...");
    return linha.isEmpty() ? QStringLiteral("(sem mensagem)") : linha;
}

} // namespace

void TResumo::registra(const TDesfecho& aDesfecho)
{
    std::lock_guard travado(m_trava);
    ++m_total;
    ++m_porStatus[aDesfecho.status];
    ++m_porMensagem[resumida(aDesfecho.mensagem)];
    if (aDesfecho.status == QStringLiteral("F") || aDesfecho.status == QStringLiteral("E"))
        m_latencias.append(aDesfecho.latenciaMs);
}

int TResumo::concluidas() const
{
    std::lock_guard travado(m_trava);
    return m_total;
}

QList<double> TResumo::latencias() const
{
    std::lock_guard travado(m_trava);
    return m_latencias;
}

double TResumo::percentil(QList<double> aValores, double aFracao)
{
    if (aValores.isEmpty())
        return 0;
    std::sort(aValores.begin(), aValores.end());
    // Nearest rank: with 10 values and 0.5, ceil(5) gives rank 5, index 4; the clamp keeps a
    // fraction of 0 at the first value and 1.0 at the last.
    const auto posicao = static_cast<qsizetype>(std::ceil(aFracao * double(aValores.size())));
    return aValores[std::clamp<qsizetype>(posicao - 1, 0, aValores.size() - 1)];
}

QString TResumo::texto(int aPedidas, double aSegundos) const
{
    std::lock_guard travado(m_trava);
    const int comResultado = static_cast<int>(m_latencias.size());
    // Throughput counts only sales with a result, not every concluded one; a duration of zero
    // gives 0.
    const double porSegundo = aSegundos > 0 ? comResultado / aSegundos : 0;
    QString t;
    t += QStringLiteral(
             "Vendas com resultado: %1 de %2 pedidas (%3 concluídas) em %4 s: %5 vendas/s\n")
             .arg(comResultado)
             .arg(aPedidas)
             .arg(m_total)
             .arg(numero(aSegundos, 2), numero(porSegundo, 1));
    t += QStringLiteral("Latência inserção-resultado (ms): p50 %1 p95 %2 p99 %3 máx %4\n")
             .arg(numero(percentil(m_latencias, 0.50), 1), numero(percentil(m_latencias, 0.95), 1),
                  numero(percentil(m_latencias, 0.99), 1), numero(percentil(m_latencias, 1.0), 1));
    t += QStringLiteral("Por status:\n");
    for (auto it = m_porStatus.cbegin(); it != m_porStatus.cend(); ++it)
        t += QStringLiteral("%1  %2\n").arg(it.value(), 8).arg(it.key());
    t += QStringLiteral("Por mensagem:\n");
    for (auto it = m_porMensagem.cbegin(); it != m_porMensagem.cend(); ++it)
        t += QStringLiteral("%1  %2\n").arg(it.value(), 8).arg(it.key());
    return t;
}
