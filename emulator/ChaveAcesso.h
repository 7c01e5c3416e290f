#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

// The 44-digit access key of a CF-e: cUF(2) AAMM(4) CNPJ(14) mod(2) nserieSAT(9) nCFe(6)
// cNF(6) cDV(1).
namespace ChaveAcesso
{

// The check digit of the first 43 digits: weights 2 to 9 from the right, 11 minus the sum
// modulo 11, and 0 for 10 or 11. -1 when the text is not 43 digits.
int digitoVerificador(QStringView digitos);

// The whole key, check digit included.
QString monta(int cUF, const QDate& emissao, const QString& cnpj, const QString& numeroSerie,
              int nCFe, int cNF);

} // namespace ChaveAcesso
