/*
 * Reads the fields of a ConsultarStatusOperacional answer into TSatStatus by their fixed
 * positions, turning dates, the LAN state, the battery level and the operating state into typed
 * values, and names those values back as text. Unreadable or unknown values fall back to defaults:
 * an invalid date, NAO_CONECTADO, ALTO and DESBLOQUEADO.
 */
#include "sat/driver/SatStatus.h"

#include <array>

namespace
{

// The index of each name is the numeric value of TSatEstadoOperacao, so both estado and
// nomeDoEstadoOperacao depend on this order.
constexpr std::array<const char*, 5> kEstados = {"DESBLOQUEADO", "BLOQUEIO_SEFAZ",
                                                 "BLOQUEIO_CONTRIBUINTE", "BLOQUEIO_AUTONOMO",
                                                 "BLOQUEIO_DESATIVACAO"};

// "AAAAMMDDHHMMSS"; devices send certificate dates as "AAAAMMDD", read as midnight.
QDateTime dataHora(const QString& texto)
{
    const QString limpo = texto.trimmed();
    // Any other length, or a text of the right length that does not parse, gives an invalid
    // QDateTime.
    if (limpo.size() == 14)
        return QDateTime::fromString(limpo, QStringLiteral("yyyyMMddHHmmss"));
    if (limpo.size() == 8)
        return QDateTime(QDate::fromString(limpo, QStringLiteral("yyyyMMdd")), QTime(0, 0));
    return {};
}

TSatEstadoOperacao estado(const QString& texto)
{
    const QString limpo = texto.trimmed();
    bool numero = false;
    const int valor = limpo.toInt(&numero);
    // A numeric state outside 0 to 4 falls back to DESBLOQUEADO rather than becoming an
    // out-of-range value.
    if (numero)
        return valor >= 0 && valor < int(kEstados.size()) ? TSatEstadoOperacao(valor)
                                                          : TSatEstadoOperacao::DESBLOQUEADO;
    for (std::size_t i = 0; i < kEstados.size(); ++i) {
        if (limpo.compare(QLatin1String(kEstados[i]), Qt::CaseInsensitive) == 0)
            return TSatEstadoOperacao(i);
    }
    return TSatEstadoOperacao::DESBLOQUEADO;
}

TSatNivelBateria bateria(const QString& texto)
{
    const QString limpo = texto.trimmed();
    // Only MEDIO and BAIXO are recognised, in any case; everything else, an empty field included,
    // reads as ALTO.
    if (limpo.compare(QLatin1String("MEDIO"), Qt::CaseInsensitive) == 0)
        return TSatNivelBateria::MEDIO;
    if (limpo.compare(QLatin1String("BAIXO"), Qt::CaseInsensitive) == 0)
        return TSatNivelBateria::BAIXO;
    return TSatNivelBateria::ALTO;
}

} // namespace

QString nomeDoStatusLan(TSatStatusLan status)
{
    return status == TSatStatusLan::CONECTADO ? QStringLiteral("CONECTADO")
                                              : QStringLiteral("NAO_CONECTADO");
}

QString nomeDoNivelBateria(TSatNivelBateria nivel)
{
    switch (nivel) {
    case TSatNivelBateria::MEDIO:
        return QStringLiteral("MEDIO");
    case TSatNivelBateria::BAIXO:
        return QStringLiteral("BAIXO");
    case TSatNivelBateria::ALTO:
        break;
    }
    return QStringLiteral("ALTO");
}

QString nomeDoEstadoOperacao(TSatEstadoOperacao estado)
{
    return QLatin1String(kEstados[static_cast<std::size_t>(estado)]);
}

void TSatStatus::Clear()
{
    *this = TSatStatus();
}

void TSatStatus::Ler(const QStringList& campos)
{
    // Fields are numbered from 1, as in TSatResposta::campo; a missing field reads as empty text.
    const auto campo = [&campos](int numero) {
        return numero <= campos.size() ? campos[numero - 1].trimmed() : QString();
    };
    Clear();
    NSERIE = campo(6);
    TIPO_LAN = campo(7);
    LAN_IP = campo(8);
    LAN_MAC = campo(9);
    LAN_MASK = campo(10);
    LAN_GW = campo(11);
    LAN_DNS_1 = campo(12);
    LAN_DNS_2 = campo(13);
    // Only the exact word CONECTADO, in any case, counts as connected.
    STATUS_LAN = campo(14).compare(QLatin1String("CONECTADO"), Qt::CaseInsensitive) == 0
                     ? TSatStatusLan::CONECTADO
                     : TSatStatusLan::NAO_CONECTADO;
    NIVEL_BATERIA = bateria(campo(15));
    MT_TOTAL = campo(16);
    MT_USADA = campo(17);
    DH_ATUAL = dataHora(campo(18));
    VER_SB = campo(19);
    VER_LAYOUT = campo(20);
    ULTIMO_CFe = campo(21);
    LISTA_INICIAL = campo(22);
    int seguinte = 23;
    // Answers with 28 or more fields carry LISTA_FINAL in field 23, which shifts the four dates
    // and the state one place later: with 27 fields ESTADO_OPERACAO is field 27, with 28 it is
    // field 28.
    if (campos.size() >= 28)
        LISTA_FINAL = campo(seguinte++);
    DH_CFe = dataHora(campo(seguinte++));
    DH_ULTIMA = dataHora(campo(seguinte++));
    CERT_EMISSAO = dataHora(campo(seguinte++));
    CERT_VENCIMENTO = dataHora(campo(seguinte++));
    ESTADO_OPERACAO = estado(campo(seguinte));
}
