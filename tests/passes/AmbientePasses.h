#pragma once

#include "support/Configuracao.h"
#include "support/LogGravado.h"
#include "support/ModulosComAparelhos.h"

#include <QString>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <ostream>

// Readable failure messages for the values read from the database.
void PrintTo(const QVariant& aValor, std::ostream* aSaida);

// Whether every line begins with the expected beginning, one for one and no line more.
::testing::AssertionResult comecamCom(const QStringList& aLinhas, const QStringList& aInicios);

// The modules on emulated devices registered on demand; the passes run on the test's thread and
// write into `log`.
class ComAparelhos : public ModulosComAparelhos
{
protected:
    // The pool's workers keep their modules for the next pass: not for the next test's database.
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
    // Has the device authorise the sample sale under a session reserved first, as a pass does
    // just before it calls the device, and returns that session. The row is left as it was:
    // this is what a monitor that died right after the device answered leaves behind.
    qint32 autorizaSemGravar(const QString& aSerie);
    // An in-flight record of the coupon, as a claim leaves it; the owner -1 is an attachment that
    // no longer exists (a monitor that died).
    void registraEmAndamento(qint32 aId, const QString& aSerie, qint32 aSessao,
                             qint64 aConexao = -1, qint32 aFalhas = 0, const QString& aTipo = {});
    // The device's session recorded as a claim records it, after those recorded before.
    void registraSessao(const QString& aSerie, qint32 aSessao);
    QList<QVariantMap> emAndamento();

    // Every sale ended "F" under a key of its own, and the devices issued one coupon per sale.
    void esperaUmCupomPorVenda(const QList<qint32>& aVendas);

    void processaVendas();
    void processaVendasEmParalelo();
    void processaCancelamentos();
    void testaAparelhos();

    QVariantMap cupom(qint32 aId) { return banco.cupom(aId); }
    QVariant tentativas(qint32 aId) { return cupom(aId).value(QStringLiteral("TENTATIVAS")); }
    qint64 autorizacoes(const QString& aSerie);

    LogGravado log;
};
