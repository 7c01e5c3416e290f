#include "platform/EscritaAlheia.h"

namespace EscritaAlheia
{

// Windows keeps who may write in access control lists, which this check does not read yet: on
// Windows only the trusted folders setting limits which libraries load.
std::string motivo(const std::string&)
{
    return {};
}

} // namespace EscritaAlheia
