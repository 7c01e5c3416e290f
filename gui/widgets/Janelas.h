#pragma once

#include <memory>
#include <utility>

// Creates the dialog with no owner from the given arguments, keeps it in its global while it is
// shown modally, then clears the global and destroys the dialog, also when creating or showing
// it failed.
template <typename TDialogo, typename... TArgumentos>
void abreModal(TDialogo*& aGlobal, TArgumentos&&... aArgumentos)
{
    struct Limpeza {
        TDialogo*& global;
        ~Limpeza() { global = nullptr; }
    };
    auto dialogo = std::make_unique<TDialogo>(std::forward<TArgumentos>(aArgumentos)..., nullptr);
    const Limpeza limpeza{aGlobal};
    aGlobal = dialogo.get();
    dialogo->exec();
}
