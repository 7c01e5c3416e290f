#pragma once

#include "LogGravado.h"
#include "data/DataModule.h"
#include "emulator/fixture/DispositivoEmulado.h"
#include "sat/DataModuleSAT.h"
#include "support/Ambiente.h"
#include "support/BancoDeTeste.h"

#include <QString>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <list>
#include <memory>
#include <ostream>

// Readable failure messages for the values read from the database.
void PrintTo(const QVariant& aValor, std::ostream* aSaida);

// The sample sale of tests/samples, which the emulated devices authorise as it is.
QString vendaDeAmostra();

// How many times the device's library was called with this function.
int chamadas(const DispositivoEmulado& aAparelho, const QString& aFuncao);

// Whether every line begins with the expected beginning, one for one and no line more.
::testing::AssertionResult comecamCom(const QStringList& aLinhas, const QStringList& aInicios);

// Writes the establishment, software house and signature the emulated devices are activated and
// associated with into section CONFIGURACAO of the working directory's Config.ini.
void gravaConfiguracaoDosAparelhos();

// A working folder with Config.ini, a base folder, a database of the test's own, emulated devices
// registered in it on demand, and the two modules on top. The passes run on the test's thread
// and write into `log`.
class ComAparelhos : public ::testing::Test
{
protected:
    ComAparelhos();
    ~ComAparelhos() override;

    // An emulated device of that serial number, registered with the given count and status.
    DispositivoEmulado&
    registraAparelho(const QString& aSerie, int aAutorizacoes = 0,
                     const ConfiguracaoEmulador& aConfiguracao = ConfiguracaoEmulador::pronta(),
                     const QString& aStatus = QStringLiteral("A"));

    // Makes a registered device fail from its next use on: without its library it cannot be
    // prepared; otherwise it loses its next command, so asking it whether it is free fails. A
    // device loses a command only once it has answered one (autorizaDireto).
    void estragaAparelho(DispositivoEmulado& aAparelho, bool aSemBiblioteca);

    // A waiting sale; a null count leaves the column null.
    qint32 insereVenda(const QString& aNumeroVenda, const QVariant& aTentativas = {},
                       const QString& aXml = vendaDeAmostra());
    // A waiting cancellation of an authorised sale document, for the device of that serial.
    qint32 insereCancelamento(const QString& aNumeroVenda, const QString& aXmlAutorizado,
                              const QVariant& aNumeroSerie, const QVariant& aTentativas = {});
    // Has the device of that serial authorise the sample sale straight through the SAT module,
    // and returns the authorised document.
    QString autorizaDireto(const QString& aSerie);

    void processaVendas();
    void processaCancelamentos();
    void testaAparelhos();

    QVariantMap cupom(qint32 aId) { return banco.cupom(aId); }
    QVariant tentativas(qint32 aId) { return cupom(aId).value(QStringLiteral("TENTATIVAS")); }
    qint64 autorizacoes(const QString& aSerie);

    DiretorioDeTrabalho diretorio;
    PastaBaseDeTeste base;
    BancoDeTeste banco;
    PastaDeTeste pastaDosAparelhos;
    std::list<DispositivoEmulado> aparelhos;
    LogGravado log;
    std::unique_ptr<Tdm> modDados;
    std::unique_ptr<TdmSAT> modSat;
};
