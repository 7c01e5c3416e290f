#pragma once

#include "tools/pdv/Argumentos.h"

#include <atomic>
#include <functional>

// The commands of vorantis-pdv, each on the road the arguments give: the coupon table of
// Config.ini's database, or the HTTP front with --http. They return the program's exit code
// (Saida::Codigo) and raise std::exception for a failure that ends the program with one line.
namespace Comandos
{

// venda and cancela.
int umCupom(const TArgumentosPdv& aArgumentos);
// aAoComecar is called once the road is known to be open, before the first sale; no sale is
// inserted once aParar is set.
int carga(const TArgumentosPdv& aArgumentos, const std::function<void()>& aAoComecar,
          const std::atomic<bool>& aParar);

} // namespace Comandos
