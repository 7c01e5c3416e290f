#pragma once

#include <memory>

class TfrmConfiguracoes;
class TfrmCadastroAparelho;

// The dialogs opened from the main window's menu, each reachable through its global while it is
// shown and null otherwise.
extern TfrmConfiguracoes* frmConfiguracoes;
extern TfrmCadastroAparelho* frmCadastroAparelho;

// Creates the dialog with no owner, keeps it in its global while it is shown modally, then
// clears the global and destroys the dialog, also when creating or showing it failed.
template <typename TDialogo> void abreModal(TDialogo*& aGlobal)
{
    struct Limpeza {
        TDialogo*& global;
        ~Limpeza() { global = nullptr; }
    };
    auto dialogo = std::make_unique<TDialogo>(nullptr);
    const Limpeza limpeza{aGlobal};
    aGlobal = dialogo.get();
    dialogo->exec();
}
