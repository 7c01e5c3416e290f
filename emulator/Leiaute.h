#pragma once

class NoXml;

// The application layout of the CF-e-SAT: the groups and fields an application sends, with
// their formats. Each check throws Rejeicao with the first fault found.
namespace Leiaute
{

// A sale (root CFe) for a device of layout version versaoAparelho.
void verificaVenda(const NoXml& cfe, double versaoAparelho);

// A cancellation (root CFeCanc).
void verificaCancelamento(const NoXml& cfeCanc);

} // namespace Leiaute
