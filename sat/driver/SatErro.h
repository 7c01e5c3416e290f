#pragma once

#include "common/Erro.h"

// The SAT driver's own failure.
class ESatErro : public EVorantis
{
public:
    using EVorantis::EVorantis;
};

// The device's host process crashed, hung past its time-out or answered out of format during a
// call: the device, not its answer, failed.
class EAparelhoQuebrado : public ESatErro
{
public:
    using ESatErro::ESatErro;
};

// The device's host process did not answer a call within its time limit and was ended.
class EAparelhoSemResposta : public EAparelhoQuebrado
{
public:
    using EAparelhoQuebrado::EAparelhoQuebrado;
};
