#pragma once

// Enumerations shared by the SAT driver's configuration and the CF-e document models.

// How the maker's library is bound: none, or dynamically with one of the two calling conventions.
enum class TModeloSat { satNenhum, satDinamico_cdecl, satDinamico_stdcall };

// Tax regime of the issuer (emit/cRegTrib): 1 Simples Nacional, 3 normal regime.
enum class TRegTrib { RTSimplesNacional = 1, RTRegimeNormal = 3 };

// Special ISSQN regime of the issuer (emit/cRegTribISSQN); RTISSNenhum writes nothing.
enum class TRegTribISSQN {
    RTISSNenhum = 0,
    RTISSMicroempresaMunicipal = 1,
    RTISSEstimativa = 2,
    RTISSSociedadeProfissionais = 3,
    RTISSCooperativa = 4,
    RTISSMEI = 5,
    RTISSMEEPP = 6
};

// ISSQN apportionment indicator (emit/indRatISSQN): "S" or "N".
enum class TindRatISSQN { irSim, irNao };
