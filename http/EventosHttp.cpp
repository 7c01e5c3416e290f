/*
 * Builds a listener for database events that posts each delivery to the owner's thread, configures
 * its attachment just before it connects, and registers it at once. A failed registration yields
 * nothing instead of an exception.
 */
#include "http/EventosHttp.h"

#include "http/ConfiguracaoHttp.h"

namespace EventosHttp
{

std::unique_ptr<TEventosFb> ouve(QObject* aDono, QList<QByteArray> aNomes,
                                 std::function<void()> aAoChegar)
{
    auto eventos =
        std::make_unique<TEventosFb>(std::move(aNomes), [aDono, aAoChegar = std::move(aAoChegar)] {
            // The queued call makes aAoChegar run in aDono's event loop rather than on the thread
            // that delivered the event.
            QMetaObject::invokeMethod(aDono, aAoChegar, Qt::QueuedConnection);
        });
    eventos->conexao().BeforeConnect = [](TConexao& aConexao) {
        ConfiguracaoHttp::configuraConexao(aConexao);
    };
    try {
        eventos->registra();
    } catch (const std::exception&) {
        return nullptr;
    }
    return eventos;
}

} // namespace EventosHttp
