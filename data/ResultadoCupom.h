#pragma once

#include <QString>

// What a device answered for a coupon, as it is stored in the coupon's row.
struct TResultadoCupom {
    qint32 numero = 0;
    qint64 serie = 0;
    qint32 sessao = 0;
    qint32 retorno = 0;
    QString chave;
    QString xml;
    QString mensagem;
};
