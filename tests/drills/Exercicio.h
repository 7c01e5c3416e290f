#pragma once

#include "ServicoEmExercicio.h"
#include "support/Ambiente.h"
#include "support/BancoDeTeste.h"
#include "support/Configuracao.h"
#include "support/LogDoAparelho.h"
#include "support/emulador/DispositivoEmulado.h"

#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <gtest/gtest.h>
#include <list>

// A drill: the service as a real process on a database, a base folder and emulated devices of
// the test's own, with sales inserted as a point of sale does, and the one check every drill
// ends with.
class Exercicio : public ::testing::Test
{
protected:
    void SetUp() override;

    DispositivoEmulado&
    registraAparelho(const QString& aSerie, int aLatenciaMs,
                     ConfiguracaoEmulador aConfiguracao = ConfiguracaoEmulador::pronta());
    QList<qint32> insereVendas(int aQuantidade);
    int processadas(const QList<qint32>& aIds);
    // Starts services until every sale is processed (at most aLimiteMs in all), each one
    // serving until it ends by itself or the sales are done.
    std::unique_ptr<ServicoEmExercicio> terminaTudo(const QList<qint32>& aIds,
                                                    int aLimiteMs = 60000);

    // Every sale ended "P" / "F" exactly once: a key of its own, the devices issued one
    // coupon per sale in all, and no coupon is left in flight.
    void esperaUmCupomPorVenda(const QList<qint32>& aIds);

    std::unique_ptr<ServicoEmExercicio>
    inicia(ServicoEmExercicio::Saida aSaida = ServicoEmExercicio::Saida::Lida);

    struct Mortes {
        int quantas = 0;
        QStringList saidas; // what each killed service wrote on standard output
    };
    // Starts the service and kills it at a moment aSorteio picks in its first passes, again and
    // again, until aMaximo kills or every sale of aIds is processed. A service found dead before
    // its kill fails the test fatally.
    void mataAoAcaso(const QList<qint32>& aIds, int aMaximo, QRandomGenerator& aSorteio,
                     Mortes& aMortes);

    DiretorioDeTrabalho trabalho;
    PastaDeTeste base;
    BancoDeTeste banco;
    PastaDeTeste pastaDosAparelhos{PastaDeTeste::Escrita::SoDoDono};
    std::list<DispositivoEmulado> aparelhos;
};
