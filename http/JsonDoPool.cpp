/*
 * Shapes what the pool queries read into the JSON bodies of the device, queue and outcome
 * endpoints. It joins that data with this process's own monitor figures and with the coupon times
 * the front observed. Each absent optional or null column becomes JSON null, and durations and
 * moments are turned into milliseconds and ISO 8601 text here.
 */
#include "http/JsonDoPool.h"

#include "http/EstadoDoPool.h"
#include "http/MarcasDosCupons.h"

#include <QDateTime>
#include <QJsonValue>
#include <cmath>

namespace
{

QJsonValue valor(const QVariant& aValor)
{
    // A null QVariant gives an explicit JSON null, so the key stays present in the output.
    return aValor.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue::fromVariant(aValor);
}

QJsonValue jsonDaQuarentena(const std::optional<TQuarentenaHttp>& aQuarentena)
{
    // A device that is not in quarantine gets null rather than an object full of zeros.
    if (!aQuarentena)
        return QJsonValue::Null;
    return QJsonObject{{QStringLiteral("ate"), aQuarentena->ate},
                       {QStringLiteral("segundos_restantes"), aQuarentena->segundosRestantes},
                       {QStringLiteral("vezes"), aQuarentena->vezes},
                       {QStringLiteral("motivo"), valor(aQuarentena->motivo)}};
}

QJsonValue jsonDoDono(const std::optional<TDonoHttp>& aDono)
{
    // A device with no owner row gets null, and vigente is written as a plain boolean.
    if (!aDono)
        return QJsonValue::Null;
    return QJsonObject{{QStringLiteral("descricao"), valor(aDono->descricao)},
                       {QStringLiteral("vigente"), aDono->vigente}};
}

QJsonArray jsonDasReivindicacoes(const QList<TReivindicacaoHttp>& aReivindicacoes)
{
    QJsonArray lista;
    // An empty claim list gives an empty array, not null.
    for (const TReivindicacaoHttp& reivindicacao : aReivindicacoes)
        lista.append(QJsonObject{{QStringLiteral("id_cupom"), reivindicacao.idCupom},
                                 {QStringLiteral("tipo"), reivindicacao.tipo},
                                 {QStringLiteral("sessao"), reivindicacao.sessao},
                                 {QStringLiteral("idade_segundos"), reivindicacao.idadeSegundos}});
    return lista;
}

// ISO 8601 with the offset of this computer's local time at that moment.
QString quando(qint64 aMs)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(aMs);
    // Converting to a fixed offset from UTC, taken at that very moment, makes the text carry the
    // offset explicitly.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QJsonValue jsonDaUltimaChamada(const std::optional<TUltimaChamada>& aChamada)
{
    if (!aChamada)
        return QJsonValue::Null;
    return QJsonObject{
        {QStringLiteral("funcao"), aChamada->funcao},
        {QStringLiteral("desfecho"), QString::fromLatin1(nomeDoDesfecho(aChamada->desfecho))},
        {QStringLiteral("quando"), quando(aChamada->quandoMs)},
        {QStringLiteral("duracao_ms"), std::round(double(aChamada->duracaoNs) / 1000.0) / 1000.0}};
}

} // namespace

QJsonArray jsonDosAparelhos(const QList<TAparelhoHttp>& aAparelhos,
                            const TMetricasDoMonitor& aMetricas)
{
    // The per-device states are taken once, so every device in this response is matched against
    // the same snapshot.
    const std::map<QString, TEstadoDoAparelho> estados = aMetricas.estadosDosAparelhos();
    QJsonArray lista;
    for (const TAparelhoHttp& aparelho : aAparelhos) {
        const auto estado = estados.find(aparelho.numeroSerie);
        // A device the registry lists but this process has no figures for gets a null last call
        // and ocupado false.
        const bool conhecido = estado != estados.end();
        lista.append(QJsonObject{
            {QStringLiteral("numero_serie"), aparelho.numeroSerie},
            {QStringLiteral("status"), valor(aparelho.status)},
            {QStringLiteral("autorizacoes"), valor(aparelho.autorizacoes)},
            {QStringLiteral("em_uso"), !aparelho.reivindicacoes.isEmpty()},
            {QStringLiteral("quarentena"), jsonDaQuarentena(aparelho.quarentena)},
            {QStringLiteral("dono"), jsonDoDono(aparelho.dono)},
            {QStringLiteral("reivindicacoes"), jsonDasReivindicacoes(aparelho.reivindicacoes)},
            {QStringLiteral("ultima_chamada"),
             jsonDaUltimaChamada(conhecido ? estado->second.ultimaChamada : std::nullopt)},
            {QStringLiteral("ocupado"), conhecido && estado->second.ocupado}});
    }
    return lista;
}

QJsonObject jsonDaFila(const TFilaHttp& aFila)
{
    // A missing age of the oldest claim means there is no open claim, and it becomes null here,
    // whereas the metrics text writes 0 for it.
    return {{QStringLiteral("vendas_em_espera"), aFila.vendas},
            {QStringLiteral("cancelamentos_em_espera"), aFila.cancelamentos},
            {QStringLiteral("reivindicacoes_abertas"), aFila.reivindicacoes},
            {QStringLiteral("reivindicacao_mais_antiga_segundos"),
             aFila.reivindicacaoMaisAntigaSegundos
                 ? QJsonValue(*aFila.reivindicacaoMaisAntigaSegundos)
                 : QJsonValue(QJsonValue::Null)}};
}

QJsonObject jsonDosDesfechos(const QList<TDesfechoHttp>& aDesfechos,
                             const TMarcasDosCupons& aMarcas, qint32 aUltimoId,
                             const QString& aAssinatura)
{
    QJsonArray lista;
    for (const TDesfechoHttp& desfecho : aDesfechos) {
        // Both values come from the front's own observations. A coupon it never saw, or first saw
        // on a read that did not follow every announcement, gets null.
        const auto quando = aMarcas.desfechoDe(desfecho.id);
        const auto latencia = aMarcas.latenciaMsDe(desfecho.id);
        lista.append(QJsonObject{
            {QStringLiteral("id"), desfecho.id},
            {QStringLiteral("tipo"), valor(desfecho.tipo)},
            {QStringLiteral("venda"), valor(desfecho.venda)},
            {QStringLiteral("caixa"), valor(desfecho.caixa)},
            {QStringLiteral("status_cupom"), valor(desfecho.statusCupom)},
            {QStringLiteral("numero_cupom"), valor(desfecho.numeroCupom)},
            {QStringLiteral("numero_serie_sat"), valor(desfecho.numeroSerieSat)},
            {QStringLiteral("codigo_retorno"), valor(desfecho.codigoRetorno)},
            {QStringLiteral("mensagem"), valor(desfecho.mensagem)},
            {QStringLiteral("concluido_em"),
             quando ? QJsonValue(QDateTime::fromMSecsSinceEpoch(quando->epocaMs, Qt::UTC)
                                     .toString(Qt::ISODateWithMs))
                    : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("latencia_ms"),
             latencia ? QJsonValue(*latencia) : QJsonValue(QJsonValue::Null)}});
    }
    // ultimo_id and the list signature are supplied by the caller and echoed back unchanged.
    return {{QStringLiteral("ultimo_id"), aUltimoId},
            {QStringLiteral("lista"), aAssinatura},
            {QStringLiteral("desfechos"), lista}};
}
