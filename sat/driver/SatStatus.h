#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

enum class TSatStatusLan { CONECTADO, NAO_CONECTADO };
enum class TSatNivelBateria { ALTO, MEDIO, BAIXO };
enum class TSatEstadoOperacao {
    DESBLOQUEADO,
    BLOQUEIO_SEFAZ,
    BLOQUEIO_CONTRIBUINTE,
    BLOQUEIO_AUTONOMO,
    BLOQUEIO_DESATIVACAO
};

// The names the device and the operator's report use.
QString nomeDoStatusLan(TSatStatusLan status);
QString nomeDoNivelBateria(TSatNivelBateria nivel);
QString nomeDoEstadoOperacao(TSatEstadoOperacao estado);

// The device's operational status, from a ConsultarStatusOperacional answer coded 10000.
// A date that does not read is a null QDateTime; cleared, the record is connected, with a high
// battery and unblocked.
struct TSatStatus {
    QString NSERIE;
    QString TIPO_LAN;
    QString LAN_IP;
    QString LAN_MAC;
    QString LAN_MASK;
    QString LAN_GW;
    QString LAN_DNS_1;
    QString LAN_DNS_2;
    TSatStatusLan STATUS_LAN = TSatStatusLan::CONECTADO;
    TSatNivelBateria NIVEL_BATERIA = TSatNivelBateria::ALTO;
    QString MT_TOTAL;
    QString MT_USADA;
    QDateTime DH_ATUAL;
    QString VER_SB;
    QString VER_LAYOUT;
    QString ULTIMO_CFe;
    QString LISTA_INICIAL;
    QString LISTA_FINAL;
    QDateTime DH_CFe;
    QDateTime DH_ULTIMA;
    QDateTime CERT_EMISSAO;
    QDateTime CERT_VENCIMENTO;
    TSatEstadoOperacao ESTADO_OPERACAO = TSatEstadoOperacao::DESBLOQUEADO;

    void Clear();

    // Fills the record from the answer's fields (field 1 is the session). An answer of 28 fields
    // or more carries LISTA_FINAL in field 23; with fewer, the fields after LISTA_INICIAL move up
    // by one and LISTA_FINAL stays empty. Missing fields read as empty.
    void Ler(const QStringList& campos);
};
