#pragma once

#include "common/Erro.h"

// The SAT driver's own failure.
class ESatErro : public EVorantis
{
public:
    using EVorantis::EVorantis;
};
