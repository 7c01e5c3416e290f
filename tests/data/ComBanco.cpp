/*
 * Builds the waiting-row change that adds exactly one attempt, whatever row it is given.
 */
#include "ComBanco.h"

TMudancaNaEspera ComBanco::maisUmaTentativa(const TCupomEmEspera&)
{
    TMudancaNaEspera mudanca;
    mudanca.maisTentativas = 1;
    return mudanca;
}
