/*
 * Defines the retry rule for a coupon no device took and applies it through the database's
 * conditional update.
 */
#include "monitor/passes/Tentativas.h"

#include "data/DataModule.h"
#include "data/Letras.h"

TMudancaNaEspera regraDeTentativas(const TCupomEmEspera& aCupom)
{
    TMudancaNaEspera mudanca;
    mudanca.maisTentativas = 1;
    // A count read as 2 becomes 3 and gives the coupon up; a count of 1 becomes 2 and waits.
    if (aCupom.tentativas == 2) {
        mudanca.statusCupom = Letras::kErro;
        mudanca.mensagem = QStringLiteral("QTDE DE TENTATIVAS ATINGIDAS");
    }
    return mudanca;
}

bool doAplicaRegraDeTentativas(Tdm& aDm, qint32 aId)
{
    return aDm.doMudaCupomEmEspera(aId, regraDeTentativas);
}
