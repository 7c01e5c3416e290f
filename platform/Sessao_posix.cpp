#include "platform/Sessao.h"

#include <unistd.h>

namespace Sessao
{

std::string identificador()
{
    return std::to_string(getuid());
}

} // namespace Sessao
