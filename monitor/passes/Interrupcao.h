#pragma once

// A request to stop the passes at the next safe point: between two coupons, never in the middle
// of one. Set from a stop signal, read by the passes on their own thread.
namespace InterrupcaoDosPasses
{

void pede();
// Clears the request, for a monitor that starts again.
void cancela();
bool pedida();

} // namespace InterrupcaoDosPasses
