/*
 * Keeps one set of worker modules per device serial, in a map under one mutex. toma moves a kept
 * set out or builds a new one, and devolve puts it back for the next pass.
 */
#include "monitor/passes/ModulosDosTrabalhadores.h"

#include <map>
#include <mutex>
#include <vector>

namespace ModulosDosTrabalhadores
{

namespace
{

std::mutex trava;
std::map<QString, std::unique_ptr<TModulosDoTrabalhador>> guardados;

} // namespace

std::unique_ptr<TModulosDoTrabalhador> toma(const QString& aNumeroSerie)
{
    {
        const std::lock_guard travado(trava);
        // The set is moved out and erased, so two workers on the same serial never share one set.
        if (const auto guardado = guardados.find(aNumeroSerie); guardado != guardados.end()) {
            std::unique_ptr<TModulosDoTrabalhador> modulos = std::move(guardado->second);
            guardados.erase(guardado);
            return modulos;
        }
    }
    // The set is built outside the lock, so a slow connection or host start does not block other
    // devices.
    auto modulos = std::make_unique<TModulosDoTrabalhador>();
    {
        const TTurno turno(modulos->dm.uso());
        modulos->dm.DataModuleCreate();
    }
    modulos->sat = std::make_unique<TdmSAT>(modulos->dm);
    return modulos;
}

void devolve(const QString& aNumeroSerie, std::unique_ptr<TModulosDoTrabalhador> aModulos)
{
    // This is declared before the guard, so a set replaced under the same serial is destroyed
    // after the lock is released.
    std::unique_ptr<TModulosDoTrabalhador> anterior;
    const std::lock_guard travado(trava);
    anterior = std::exchange(guardados[aNumeroSerie], std::move(aModulos));
}

void mantemSo(const QStringList& aAparelhos)
{
    // Released outside the lock: a device's host may take a moment to stop.
    std::vector<std::unique_ptr<TModulosDoTrabalhador>> soltos;
    {
        const std::lock_guard travado(trava);
        for (auto guardado = guardados.begin(); guardado != guardados.end();) {
            if (aAparelhos.contains(guardado->first)) {
                ++guardado;
                continue;
            }
            soltos.push_back(std::move(guardado->second));
            guardado = guardados.erase(guardado);
        }
    }
}

void liberaTodos()
{
    mantemSo({});
}

} // namespace ModulosDosTrabalhadores
