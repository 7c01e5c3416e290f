#pragma once

// The step boundaries on a coupon's way to a device and back where a drill may end the process,
// to prove that a kill at any of them neither doubles nor loses a coupon. Nothing happens unless
// a drill's own program installed a hook; the service never does.
namespace PontosDeMorte
{

inline constexpr const char* kReservaGravada = "reserva-gravada";     // the claim committed
inline constexpr const char* kAntesDaChamada = "antes-da-chamada";    // the device not yet called
inline constexpr const char* kRespostaRecebida = "resposta-recebida"; // the device answered
inline constexpr const char* kAntesDoFim = "antes-do-fim"; // the row's end written, not committed
inline constexpr const char* kFimGravado = "fim-gravado";  // the row's end committed
// A device's coupon ended and its next one claimed, in one transaction not yet committed.
inline constexpr const char* kFimEReserva = "fim-e-reserva";
// The device asked whether it is free while that transaction commits beside it.
inline constexpr const char* kSondaSobreposta = "sonda-sobreposta";

using TGancho = void (*)(const char* aEtapa);

void instala(TGancho aGancho);
void passa(const char* aEtapa);

} // namespace PontosDeMorte
