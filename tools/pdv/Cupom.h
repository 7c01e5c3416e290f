#pragma once

#include <QString>

// A coupon row as the point of sale queues it.
struct TPedido {
    QString tipo; // "V" sale, "C" cancellation
    QString documento;
    qint32 caixa = 1;
    QString venda;
    qint64 serie = 0; // cancellations only
};

// What the server wrote into a finished row, as text: a column the row left empty is empty here.
struct TResultado {
    qint32 id = 0;
    QString statusCupom;
    QString numeroCupom;
    QString chave;
    QString serie;
    QString retorno;
    QString mensagem;
};
