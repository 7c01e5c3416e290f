#pragma once

#include "../servico/ServicoReal.h"
#include "ClienteHttp.h"

#include <memory>

// The real service on a database of the test's own, serving HTTP on a loopback port the system
// picks, with a token file that holds one token of each role; no device unless a test registers
// one.
class ServicoHttp : public ServicoReal
{
protected:
    static inline const QByteArray kTokenPdv = QByteArrayLiteral("pdv-de-teste-7f3a");
    static inline const QByteArray kTokenLeitura = QByteArrayLiteral("leitura-de-teste-91c2");

    void SetUp() override;

    // Starts the service and waits until it listens; the client then talks to it.
    Vorantisd& inicia();
    void escreveTokens(const QList<QPair<QByteArray, QByteArray>>& aTokensEPapeis);
    qint64 linhasDeCupom();

    QString arquivoDeTokens;
    // Where the service listens, once inicia() returned.
    quint16 porta = 0;
    std::unique_ptr<Vorantisd> servico;
    std::unique_ptr<ClienteHttp> cliente;
};

QByteArray sha256Hex(const QByteArray& aTexto);
