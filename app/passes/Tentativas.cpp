#include "app/passes/Tentativas.h"

#include "data/DataModule.h"
#include "data/Letras.h"

void doAplicaRegraDeTentativas(Tdm& aDm, qint32 aId)
{
    if (aDm.doRetornaTentativas(aId) == 2) {
        aDm.doIncrementaTentativas(aId);
        aDm.doAtualizaStatusCupomProcessamento(aId, Letras::kProcessado, Letras::kErro);
        aDm.doAtualizaMensagem(aId, QStringLiteral("QTDE DE TENTATIVAS ATINGIDAS"));
        return;
    }
    aDm.doIncrementaTentativas(aId);
}
