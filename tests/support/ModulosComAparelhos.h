#pragma once

#include "data/DataModule.h"
#include "sat/DataModuleSAT.h"
#include "support/Ambiente.h"
#include "support/BancoDeTeste.h"
#include "support/LogDoAparelho.h"
#include "support/emulador/DispositivoEmulado.h"

#include <QString>
#include <gtest/gtest.h>
#include <list>
#include <memory>

// A working folder whose Config.ini holds the settings the emulated devices are activated and
// associated with (ConfiguracaoDeTeste), a base folder, a database of the test's own, emulated
// devices registered in it on demand, and a persistence module and a SAT module on top. The
// modules are declared last so that they go first.
class ModulosComAparelhos : public ::testing::Test
{
protected:
    ModulosComAparelhos();
    ~ModulosComAparelhos() override;

    // An emulated device with the row's serial number, and the row, pointing at the device's
    // library, inserted into TB_APARELHO_SAT; idDoAparelho holds the row's ID.
    DispositivoEmulado&
    registraAparelho(const AparelhoDeTeste& aLinha = {},
                     const ConfiguracaoEmulador& aConfiguracao = ConfiguracaoEmulador::pronta());

    DiretorioDeTrabalho diretorio;
    PastaBaseDeTeste base;
    BancoDeTeste banco;
    PastaDeTeste pastaDosAparelhos{PastaDeTeste::Escrita::SoDoDono};
    std::list<DispositivoEmulado> aparelhos;
    qint32 idDoAparelho = 0;
    std::unique_ptr<Tdm> modDados;
    std::unique_ptr<TdmSAT> modSat;
};

// The same with one device of serial kSerie registered from the start, as a device row of the
// registry window leaves it.
class ModulosComUmAparelho : public ModulosComAparelhos
{
protected:
    static const QString kSerie;

    explicit ModulosComUmAparelho(
        const ConfiguracaoEmulador& aConfiguracao = ConfiguracaoEmulador::pronta());

    // The device row as registered.
    AparelhoDeTeste linhaDoAparelho() const;

    // The device's own log lines that name this library function.
    QStringList chamadasAoAparelho(const QString& aFuncao) const
    {
        return ::chamadasAoAparelho(aparelho, aFuncao);
    }
    // Every library call the device received, by function name.
    QStringList funcoesChamadas() const { return ::funcoesChamadas(aparelho); }

    DispositivoEmulado& aparelho;
};
