#pragma once

#include <QString>
#include <optional>

// A database that runs without forced writes leaves its commits to the system's cache: a power
// cut can then lose claims and ends of coupons that the devices already carried out. The line
// that tells the operator so, when the program's database runs that way; nothing when it writes
// through, or when the program has no database to ask (its own failure is reported elsewhere).
std::optional<QString> avisoSemGravacaoForcada();
