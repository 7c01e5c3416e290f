/*
 * Builds the 44-digit access key by joining fixed-width fields and appending the check digit that
 * digitoVerificador computes over the 43 digits before it.
 */
#include "ChaveAcesso.h"

namespace ChaveAcesso
{

int digitoVerificador(QStringView digitos)
{
    if (digitos.size() != 43)
        return -1;
    int soma = 0;
    int peso = 2;
    for (qsizetype i = digitos.size() - 1; i >= 0; --i) {
        const QChar c = digitos[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        soma += (c.unicode() - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    // When soma % 11 is 0 the raw digit is 11, and when it is 1 the raw digit is 10; both become
    // 0.
    const int digito = 11 - soma % 11;
    return digito >= 10 ? 0 : digito;
}

QString monta(int cUF, const QDate& emissao, const QString& cnpj, const QString& numeroSerie,
              int nCFe, int cNF)
{
    // The CNPJ and serial number are left-padded with zeros and then cut to their rightmost 14 and
    // 9 characters, so longer values lose their leading characters. "59" is fixed in the model
    // position.
    const QString corpo = QStringLiteral("%1%2%3%4%5%6%7")
                              .arg(cUF, 2, 10, QLatin1Char('0'))
                              .arg(emissao.toString(QStringLiteral("yyMM")))
                              .arg(cnpj.rightJustified(14, QLatin1Char('0')).right(14))
                              .arg(QStringLiteral("59"))
                              .arg(numeroSerie.rightJustified(9, QLatin1Char('0')).right(9))
                              .arg(nCFe, 6, 10, QLatin1Char('0'))
                              .arg(cNF, 6, 10, QLatin1Char('0'));
    return corpo + QString::number(digitoVerificador(corpo));
}

} // namespace ChaveAcesso
