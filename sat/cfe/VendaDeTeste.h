#pragma once

#include "sat/driver/SatTipos.h"

class TCFe;

namespace VendaDeTeste
{

// Fills the sale model with the end-to-end test sale: one item TESTE001 of 654.32, its
// approximate tax of 12 % (78.5184, written 78.52), 2000.00 in cash, the test recipient,
// delivery and texts; ICMS00, PISAliq and COFINSAliq for the normal regime, ICMSSN102,
// PISSN and COFINSSN for Simples Nacional. The header (infCFe, ide, emit) the set-up wrote is
// kept, but for the register number, which becomes 1; the rest of the document is replaced.
void preenche(TCFe& aCFe, TRegTrib aRegime);

} // namespace VendaDeTeste
