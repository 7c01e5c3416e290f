#pragma once

#include "data/DataModule.h"
#include "emulator/fixture/DispositivoEmulado.h"
#include "registry/ComandosAparelho.h"
#include "sat/DataModuleSAT.h"
#include "support/Ambiente.h"
#include "support/BancoDeTeste.h"
#include "widgets/Mensagens.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// A working folder with Config.ini, a base folder, a database of the test's own with one active
// device row pointing at an emulated device, the two modules on them, the persistence module's
// turn held as the registry window holds it, message and file dialogs answered by the test, and
// the commands under test. The modules are declared last so that they go first.
class ComandosComAparelho : public ::testing::Test
{
protected:
    static const QString kSerie;

    explicit ComandosComAparelho(const ConfiguracaoEmulador& aEmulador);
    ComandosComAparelho();
    ~ComandosComAparelho() override;

    // The device's own log lines that name this library function.
    QStringList chamadasAoAparelho(const QString& aFuncao) const;
    // Every library call the device received, by function name.
    QStringList funcoesChamadas() const;
    // Writes a key of section CONFIGURACAO.
    static void configura(const QString& aChave, const QString& aValor);
    // Takes a key out of the settings file, leaving the others (the database's among them).
    void removeConfiguracao(const QString& aChave) const;

    // The shapes of the override cursor at each call into the device that took the
    // activation code; Qt::ArrowCursor stands for no override.
    QList<Qt::CursorShape> cursoresNasChamadas;
    bool testeEmAndamento = false;

    DiretorioDeTrabalho diretorio;
    PastaBaseDeTeste base;
    BancoDeTeste banco;
    PastaDeTeste pastaDosAparelhos;
    DispositivoEmulado aparelho;
    qint32 idDoAparelho = 0;
    Mensagens::RespostasDeTeste respostas;
    std::unique_ptr<Tdm> modulo;
    std::unique_ptr<TdmSAT> sat;
    std::optional<TTurno> turno;
    std::unique_ptr<TComandosAparelho> comandos;
};

// The same with a device fresh from the factory: neither activated nor associated.
class ComandosComAparelhoNovo : public ComandosComAparelho
{
protected:
    ComandosComAparelhoNovo();
};
