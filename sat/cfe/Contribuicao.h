#pragma once

#include "sat/cfe/CFeTipos.h"

// PIS and COFINS, and their ST groups, have the same shapes and differ only in the names of
// the rate and the amount; these traits let one reader and one writer serve all four.
template <typename T> struct TCamposContribuicao;

template <> struct TCamposContribuicao<TPIS> {
    static constexpr char16_t prefixo[] = u"PIS";
    static constexpr double TPIS::*aliquota = &TPIS::pPIS;
    static constexpr double TPIS::*valor = &TPIS::vPIS;
};

template <> struct TCamposContribuicao<TCOFINS> {
    static constexpr char16_t prefixo[] = u"COFINS";
    static constexpr double TCOFINS::*aliquota = &TCOFINS::pCOFINS;
    static constexpr double TCOFINS::*valor = &TCOFINS::vCOFINS;
};

template <> struct TCamposContribuicao<TPISST> {
    static constexpr char16_t prefixo[] = u"PIS";
    static constexpr double TPISST::*aliquota = &TPISST::pPIS;
    static constexpr double TPISST::*valor = &TPISST::vPIS;
};

template <> struct TCamposContribuicao<TCOFINSST> {
    static constexpr char16_t prefixo[] = u"COFINS";
    static constexpr double TCOFINSST::*aliquota = &TCOFINSST::pCOFINS;
    static constexpr double TCOFINSST::*valor = &TCOFINSST::vCOFINS;
};
