#pragma once

#include "data/Conexao.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

// A claim open on a device: a coupon sent (or about to be) under a session.
struct TReivindicacaoHttp {
    qint32 idCupom = 0;
    QString tipo;
    qint64 sessao = 0;
    qint64 idadeSegundos = 0;
};

struct TQuarentenaHttp {
    QString ate;                  // server time, as the server writes it
    qint64 segundosRestantes = 0; // 0 or less: over, though not yet cleared by a call
    qint64 vezes = 0;
    QVariant motivo;
};

struct TDonoHttp {
    QVariant descricao;
    bool vigente = false; // EXPIRA still ahead
};

// A device of the registry as GET /v1/aparelhos shows it; its activation code is never read.
struct TAparelhoHttp {
    QString numeroSerie;
    QVariant status;
    QVariant autorizacoes;
    std::optional<TQuarentenaHttp> quarentena;
    std::optional<TDonoHttp> dono;
    QList<TReivindicacaoHttp> reivindicacoes;
};

struct TFilaHttp {
    qint64 vendas = 0;
    qint64 cancelamentos = 0;
    qint64 reivindicacoes = 0;
    std::optional<qint64> reivindicacaoMaisAntigaSegundos;
};

// Processed coupons of one kind and outcome; null columns are empty strings.
struct TResultadosHttp {
    QString tipo;
    QString statusCupom;
    qint64 quantidade = 0;
};

// A processed coupon in the list of the latest outcomes; null columns are null variants.
struct TDesfechoHttp {
    qint32 id = 0;
    QVariant tipo;
    QVariant venda;
    QVariant caixa;
    QVariant statusCupom;
    QVariant numeroCupom;
    QVariant numeroSerieSat;
    QVariant codigoRetorno;
    QVariant mensagem;
};

// The state of the pool read for the front, on an attachment of its own under the monitor's role
// (ConfiguracaoHttp::configuraConexaoDeLeitura). SELECT statements only; used by one thread at a
// time. Each call raises Fb::EFirebird / EVorantis when the database fails.
class TEstadoDoPool final
{
public:
    TEstadoDoPool();

    QList<TAparelhoHttp> aparelhos();
    TFilaHttp fila();
    qint64 aparelhosEmQuarentena();
    // Reads every processed row: its cost grows with the table (see the integrator's guide).
    QList<TResultadosHttp> resultados();
    // The kDesfechos processed coupons of highest ID, highest first.
    QList<TDesfechoHttp> desfechos();
    // The IDs above aId of coupons waiting, lowest first, at most kNovosEmEspera of them.
    QList<qint32> emEsperaDepois(qint32 aId);

    static constexpr int kDesfechos = 50;
    // The list gives each message up to this many characters (GET /v1/cupons/{id}, all of it).
    static constexpr int kMensagem = 2000;
    static constexpr int kNovosEmEspera = 500;

private:
    TConexao m_conexao;
};
