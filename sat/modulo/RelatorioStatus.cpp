/*
 * Builds the operator's status report from a TSatStatus. A fixed table pairs each label with its
 * value already turned into text: enums through the SatStatus naming functions, dates through the
 * regional formats. The table's order is the order of the lines, and TIPO_LAN, LAN_IP and the
 * other network fields besides LAN_MAC are not shown.
 */
#include "sat/modulo/RelatorioStatus.h"

#include "common/Regional.h"
#include "sat/driver/SatStatus.h"

#include <QStringList>
#include <utility>

namespace
{

constexpr int kLarguraDoRotulo = 15;

QString linha(const QString& aNome, const QString& aValor)
{
    // Labels are padded with dots to 15 characters, so "NSERIE" becomes "NSERIE.........: " and
    // the 15-character "ESTADO_OPERACAO" gets no dots.
    return aNome.leftJustified(kLarguraDoRotulo, u'.') + QStringLiteral(": ") + aValor;
}

QString dataHora(const QDateTime& aMomento)
{
    // An invalid date gives an empty value, so its line ends right after ": ".
    return aMomento.isValid() ? Regional::formataDataHora(aMomento) : QString();
}

QString data(const QDateTime& aMomento)
{
    // The certificate dates show only the day, with no time.
    return aMomento.isValid() ? Regional::formataData(aMomento.date()) : QString();
}

} // namespace

QString relatorioDoStatus(const TSatStatus& aStatus)
{
    const std::pair<const char*, QString> campos[] = {
        {"NSERIE", aStatus.NSERIE},
        {"LAN_MAC", aStatus.LAN_MAC},
        {"STATUS_LAN", nomeDoStatusLan(aStatus.STATUS_LAN)},
        {"NIVEL_BATERIA", nomeDoNivelBateria(aStatus.NIVEL_BATERIA)},
        {"MT_TOTAL", aStatus.MT_TOTAL},
        {"MT_USADA", aStatus.MT_USADA},
        {"DH_ATUAL", dataHora(aStatus.DH_ATUAL)},
        {"VER_SB", aStatus.VER_SB},
        {"VER_LAYOUT", aStatus.VER_LAYOUT},
        {"ULTIMO_CFe", aStatus.ULTIMO_CFe},
        {"LISTA_INICIAL", aStatus.LISTA_INICIAL},
        {"LISTA_FINAL", aStatus.LISTA_FINAL},
        {"DH_CFe", dataHora(aStatus.DH_CFe)},
        {"DH_ULTIMA", dataHora(aStatus.DH_ULTIMA)},
        {"CERT_EMISSAO", data(aStatus.CERT_EMISSAO)},
        {"CERT_VENCIMENTO", data(aStatus.CERT_VENCIMENTO)},
        {"ESTADO_OPERACAO", nomeDoEstadoOperacao(aStatus.ESTADO_OPERACAO)},
    };
    QStringList linhas;
    for (const auto& [nome, valor] : campos)
        linhas << linha(QString::fromLatin1(nome), valor);
    // CR LF goes only between lines, never after the last one.
    return linhas.join(QStringLiteral("\r\n"));
}
