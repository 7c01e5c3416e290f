/*
 * Sessions are told apart by the process's logon session number, read as 0 if the lookup fails;
 * the socket address is the bare name.
 */
#include "platform/Sessao.h"

#include <windows.h>

namespace Sessao
{

std::string identificador()
{
    DWORD sessao = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &sessao);
    return "sessao-" + std::to_string(sessao);
}

std::string enderecoLocal(const std::string& aPastaPrivada, const std::string& aNome)
{
    (void)aPastaPrivada;
    return aNome;
}

} // namespace Sessao
