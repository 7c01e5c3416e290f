#pragma once

#include "Vorantisd.h"
#include "support/Ambiente.h"
#include "support/BancoDeTeste.h"
#include "support/Configuracao.h"
#include "support/LogDoAparelho.h"
#include "support/emulador/DispositivoEmulado.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <list>

// The service on a database and a base folder of the test's own, with emulated devices
// registered and coupons inserted with plain SQL, as a point-of-sale program does. The
// monitor interval is 1 second unless a test writes another.
class ServicoReal : public ::testing::Test
{
protected:
    void SetUp() override;

    DispositivoEmulado& registraAparelho(const QString& aSerie, int aAutorizacoes,
                                         ConfiguracaoEmulador aConfiguracao);
    qint32 insere(const QString& aTipo, const QString& aVenda, const QString& aXml,
                  const QVariant& aSerie = {});
    bool processado(qint32 aId);
    // Waits until the service's last word on the queue's announcements is that it listens, so that
    // an insert made afterwards is announced to it. False when that did not happen in time.
    bool aguardaEscuta(Vorantisd& aServico);
    QStringList arquivosSob(const QString& aPasta) const;

    DiretorioDeTrabalho trabalho;
    PastaDeTeste base;
    BancoDeTeste banco;
    PastaDeTeste pastaDosAparelhos{PastaDeTeste::Escrita::SoDoDono};
    std::list<DispositivoEmulado> aparelhos;
};
