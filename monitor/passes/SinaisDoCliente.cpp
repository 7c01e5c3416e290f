/*
 * Registers, once per process, a Firebird client shutdown-confirmation callback that objects only
 * to shutdowns caused by a signal.
 */
#include "monitor/passes/SinaisDoCliente.h"

#include "common/Erro.h"

#include <ibase.h>
#include <mutex>

namespace
{

int confirmaDesligamento(const int aMotivo, const int, void*)
{
    // Nonzero only for fb_shutrsn_signal; every other reason gets 0.
    return aMotivo == fb_shutrsn_signal ? 1 : 0;
}

} // namespace

void recusaDesligamentoDoClientePorSinal()
{
    // If the lambda throws, call_once leaves the flag unset, so a later call tries again.
    static std::once_flag registrado;
    std::call_once(registrado, [] {
        ISC_STATUS_ARRAY situacao{};
        if (fb_shutdown_callback(situacao, confirmaDesligamento, fb_shut_confirmation, nullptr))
            throw EVorantis(
                QStringLiteral("O cliente do Firebird não aceitou o aviso de encerramento"));
    });
}
