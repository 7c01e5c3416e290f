/*
 * Always reports success and leaves the folder as it is.
 */
#include "platform/GravacaoEmDisco.h"

namespace GravacaoEmDisco
{

bool sincronizaPasta(const std::string&)
{
    return true;
}

} // namespace GravacaoEmDisco
