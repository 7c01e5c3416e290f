#pragma once

#include <QStringList>
#include <optional>

// "--novo-token PAPEL [--arquivo ARQUIVO]": a fresh token on standard output, its hash appended
// to the token file (by default TOKENS of [HTTP] in Config.ini). The token itself is kept
// nowhere: whoever ran the command hands it to the point of sale.
namespace NovoToken
{

// The exit code when the arguments ask for a token (0 written, 2 refused); nothing otherwise.
std::optional<int> atende(const QStringList& aArgumentos);

} // namespace NovoToken
