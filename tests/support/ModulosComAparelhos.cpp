/*
 * Builds the module stack for tests: the constructor writes the default settings, then creates and
 * starts the data module and the SAT module over it, and registraAparelho adds an emulated device
 * with its database row. The destructor releases the SAT module before the data module.
 */
#include "support/ModulosComAparelhos.h"

#include "support/Configuracao.h"

using namespace Qt::StringLiterals;

ModulosComAparelhos::ModulosComAparelhos()
{
    ConfiguracaoDeTeste().grava();
    modDados = std::make_unique<Tdm>();
    modDados->DataModuleCreate();
    modSat = std::make_unique<TdmSAT>(*modDados);
}

ModulosComAparelhos::~ModulosComAparelhos()
{
    modSat.reset();
    modDados.reset();
}

DispositivoEmulado& ModulosComAparelhos::registraAparelho(const AparelhoDeTeste& aLinha,
                                                          const ConfiguracaoEmulador& aConfiguracao)
{
    ConfiguracaoEmulador configuracao = aConfiguracao;
    // The row's serial number overrides the configuration's, so the emulator and TB_APARELHO_SAT
    // agree.
    configuracao.numeroSerie = aLinha.numeroSerie.toString();
    DispositivoEmulado& aparelho =
        aparelhos.emplace_back(pastaDosAparelhos.arquivo(configuracao.numeroSerie), configuracao);
    AparelhoDeTeste linha = aLinha;
    linha.caminhoDll = aparelho.caminhoBiblioteca();
    idDoAparelho = banco.insereAparelho(linha);
    return aparelho;
}

const QString ModulosComUmAparelho::kSerie = u"900004019"_s;

ModulosComUmAparelho::ModulosComUmAparelho(const ConfiguracaoEmulador& aConfiguracao)
    : aparelho(registraAparelho(linhaDoAparelho(), aConfiguracao))
{
}

AparelhoDeTeste ModulosComUmAparelho::linhaDoAparelho() const
{
    AparelhoDeTeste linha;
    linha.numeroSerie = kSerie;
    if (!aparelhos.empty())
        linha.caminhoDll = aparelhos.front().caminhoBiblioteca();
    return linha;
}
