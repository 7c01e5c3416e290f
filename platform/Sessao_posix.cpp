/*
 * Sessions are told apart by real user id, and the socket file lies in the private folder.
 */
#include "platform/Sessao.h"

#include <unistd.h>

namespace Sessao
{

std::string identificador()
{
    return std::to_string(getuid());
}

std::string enderecoLocal(const std::string& aPastaPrivada, const std::string& aNome)
{
    return aPastaPrivada + "/" + aNome;
}

} // namespace Sessao
