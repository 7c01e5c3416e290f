#pragma once

#include <QString>

// A claim open far longer than any device call (Tdm::doReivindicacoesAntigas).
struct TReivindicacaoAntiga {
    qint32 idCupom = 0;
    QString descricao; // "Venda 123" or "Cancelamento da Venda 123"
    QString numeroSerie;
    qint32 sessao = 0;
    qint32 minutos = 0;
    qint64 conexao = 0;
    // The owner's attachment as the server sees it ("<program> em <address>"); empty when it no
    // longer exists.
    QString dono;
    // The monitor whose live lease holds the device now; empty when no monitor renews it.
    QString donoDoAparelho;
};
