#pragma once

#include "gui/cadastro/ComandosAparelho.h"
#include "gui/widgets/Mensagens.h"
#include "support/Configuracao.h"
#include "support/ModulosComAparelhos.h"

#include <QList>
#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// One active device row pointing at an emulated device, the two modules on it, the persistence
// module's turn held as the registry window holds it, message and file dialogs answered by the
// test, and the commands under test.
class ComandosComAparelho : public ModulosComUmAparelho
{
protected:
    explicit ComandosComAparelho(const ConfiguracaoEmulador& aEmulador);
    ComandosComAparelho();
    ~ComandosComAparelho() override;

    // Takes a key out of the settings file, leaving the others (the database's among them).
    void removeConfiguracao(const QString& aChave) const
    {
        ::removeConfiguracao(diretorio, aChave);
    }

    // The shapes of the override cursor at each call into the device that took the
    // activation code; Qt::ArrowCursor stands for no override.
    QList<Qt::CursorShape> cursoresNasChamadas;
    bool testeEmAndamento = false;

    Mensagens::RespostasDeTeste respostas;
    std::optional<TTurno> turno;
    std::unique_ptr<TComandosAparelho> comandos;
};

// The same with a device fresh from the factory: neither activated nor associated.
class ComandosComAparelhoNovo : public ComandosComAparelho
{
protected:
    ComandosComAparelhoNovo();
};
