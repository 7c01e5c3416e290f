#pragma once

#include "data/MudancaNaEspera.h"

#include <QtGlobal>

class Tdm;

// The attempts rule of a coupon that found no device to take it: the count read as exactly 2
// gives the coupon up ("P" / "E", "QTDE DE TENTATIVAS ATINGIDAS"), any other count lets it wait
// for the next pass; the count is raised by 1 in both cases. A count of 3 or more therefore never
// gives a coupon up.
TMudancaNaEspera regraDeTentativas(const TCupomEmEspera& aCupom);

// Applies the rule to the coupon's row only while it still waits and no claim holds it (see
// Tdm::doMudaCupomEmEspera); a row that another monitor claimed or ended meanwhile is left as it
// is, and false returned.
bool doAplicaRegraDeTentativas(Tdm& aDm, qint32 aId);
