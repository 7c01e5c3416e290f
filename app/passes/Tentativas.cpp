/*
 * Exactly two recorded attempts end the coupon with an error; any other count gets one more
 * attempt.
 */
#include "app/passes/Tentativas.h"

#include "data/DataModule.h"

void doAplicaRegraDeTentativas(Tdm& aDm, qint32 aId)
{
    if (aDm.doRetornaTentativas(aId) == 2) {
        aDm.doFinalizaCupomComErro(aId, std::nullopt,
                                   QStringLiteral("QTDE DE TENTATIVAS ATINGIDAS"), true);
        return;
    }
    aDm.doIncrementaTentativas(aId);
}
