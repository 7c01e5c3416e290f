#pragma once

#include <QString>
#include <random>

// Makes up sale documents that differ from one another as a shop's do: 1 to 50 items with
// accented names, quantities with decimals, and one to three payment methods that together pay
// at least the total. The identity (CNPJ, signature) is that of the shipped sample, which the
// emulated devices of the demo and the benchmarks are set up for.
class TGeradorDeVendas final
{
public:
    explicit TGeradorDeVendas(quint32 aSemente);

    QString proxima(qint32 aCaixa);

private:
    std::mt19937 m_sorteio;
};
