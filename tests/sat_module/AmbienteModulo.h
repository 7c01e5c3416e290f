#pragma once

#include "data/DataModule.h"
#include "emulator/fixture/DispositivoEmulado.h"
#include "sat/DataModuleSAT.h"
#include "support/Ambiente.h"
#include "support/BancoDeTeste.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

// A sample document of tests/samples.
QByteArray amostra(const QString& aNome);

// cfe.xml with its item repeated, numbered 1 to aItens.
QString vendaComItens(int aItens);

// A test name made of a case's text: letters and digits kept, anything else "_"; "Vazio" for
// an empty text.
std::string nomeDeCaso(const QString& aTexto);

// The message of the EVorantis that aAcao raises; "<sem falha>" when it raises none.
QString falhaDe(const std::function<void()>& aAcao);

// What is wrong with the text layout of a regenerated sale: the declaration and the root on the
// first line, one element per CR LF line indented by three blanks a level, nothing after the
// root. Empty when all is right.
QStringList problemasDeTexto(const QByteArray& aDocumento);

// The texts of a driver log's entries, without their time stamps; an entry may span lines.
QStringList entradasDoLog(const QString& aArquivo);

// Every file under a folder, recursively, as paths relative to it, sorted.
QStringList arquivosSob(const QString& aPasta);

// The settings a set-up reads from section CONFIGURACAO; the defaults match the establishment,
// software house and signature that the emulated device is activated and associated with.
struct ConfiguracaoDeTeste {
    QString cnpjSw = QStringLiteral("16716114000172");
    QString cnpjEstabelecimento = QStringLiteral("08723218000186");
    QString ieEstabelecimento = QStringLiteral("149626224113");
    // A null text leaves the key out.
    QString regimeTributario = QStringLiteral("0");
    QString assinatura = QStringLiteral("SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT");

    // Replaces section CONFIGURACAO; empty texts are written as empty values.
    void grava() const;
};

// A working folder with Config.ini, a base folder, a database of the test's own with one device
// row pointing at an emulated device that sells the sample documents, and a persistence module
// and a SAT module on them. The modules are declared last so that they go first.
class ModuloComAparelho : public ::testing::Test
{
protected:
    static const QString kSerie;

    ModuloComAparelho();
    ~ModuloComAparelho() override;

    // A device row for the emulated device, with the given overrides applied by the caller.
    AparelhoDeTeste linhaDoAparelho() const;

    // The entries of the driver log that the last set-up chose.
    QStringList logDoDriver() const;
    // The device's own log lines that name this library function.
    QStringList chamadasAoAparelho(const QString& aFuncao) const;

    // The one file under a folder of the base folder whose name ends with aFim; fails the test
    // when there is not exactly one.
    QString arquivoUnico(const QString& aPasta, const QString& aFim) const;

    DiretorioDeTrabalho diretorio;
    PastaBaseDeTeste base;
    BancoDeTeste banco;
    PastaDeTeste pastaDosAparelhos;
    DispositivoEmulado aparelho;
    qint32 idDoAparelho = 0;
    std::unique_ptr<Tdm> dm;
    std::unique_ptr<TdmSAT> sat;
};
