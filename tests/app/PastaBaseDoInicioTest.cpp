/*
 * Checks how PastaBaseDoInicio::aplica picks the base folder at start-up from the program's
 * arguments, the environment variable and the fixed folder, and how it refuses an option that has
 * no folder. Each case sets the variable and a prior PastaBase choice, calls aplica, then reads
 * PastaBase::caminho, which comes back ending in the directory separator. The fixture saves the
 * variable, clears it for the test and puts it back afterwards, then resets PastaBase, so no case
 * leaks into later tests.
 */
#include "monitor/PastaBaseDoInicio.h"

#include "common/PastaBase.h"
#include "support/Ambiente.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

// The environment variable and the fixed base folder as they were, restored after each case.
class PastaBaseDoInicioTest : public ::testing::Test
{
protected:
    PastaBaseDoInicioTest()
        : m_variavel(qgetenv("VORANTIS_BASE"))
        , m_tinhaVariavel(qEnvironmentVariableIsSet("VORANTIS_BASE"))
    {
        // Clearing it here means a variable set in the shell that runs the tests cannot choose the
        // folder for these cases.
        qunsetenv("VORANTIS_BASE");
    }
    ~PastaBaseDoInicioTest() override
    {
        if (m_tinhaVariavel)
            qputenv("VORANTIS_BASE", m_variavel);
        else
            qunsetenv("VORANTIS_BASE");
        // Drops whatever folder these cases left chosen in PastaBase.
        PastaBase::escolhe({});
    }

    // caminho() always ends in a separator, so expectations add one: "/srv/a" is compared as
    // "/srv/a/".
    static QString comBarra(const QString& aPasta) { return aPasta + QDir::separator(); }

private:
    QByteArray m_variavel;
    bool m_tinhaVariavel;
};

struct CasoDePastaBase {
    const char* nome;
    const char* variavel; // null: not set
    QStringList argumentos;
    const char* esperada; // null: the fixed base folder
};

TEST_F(PastaBaseDoInicioTest, TheCommandLineWinsOverTheEnvironmentWhichWinsOverTheFixedFolder)
{
    // The command line beats the variable, which beats the fixed folder. An empty variable counts
    // as unset. With repeated options the last one wins, and "/srv/b/" is expected with one
    // trailing separator, not two.
    const CasoDePastaBase casos[] = {
        {"nothing given", nullptr, {u"vorantisd"_s}, nullptr},
        {"empty variable", "", {u"vorantisd"_s}, nullptr},
        {"variable", "/srv/vorantis-env", {u"vorantisd"_s}, "/srv/vorantis-env"},
        {"option", nullptr, {u"vorantisd"_s, u"--pasta-base"_s, u"/srv/a"_s}, "/srv/a"},
        {"option with =", nullptr, {u"vorantisd"_s, u"--pasta-base=/srv/b/"_s}, "/srv/b"},
        {"option over variable",
         "/srv/env",
         {u"vorantisd"_s, u"--pasta-base"_s, u"/srv/c"_s},
         "/srv/c"},
        {"last option",
         nullptr,
         {u"vorantis"_s, u"--pasta-base=/srv/d"_s, u"--pasta-base"_s, u"/srv/e"_s},
         "/srv/e"},
        {"other arguments left alone",
         nullptr,
         {u"vorantis"_s, u"-style"_s, u"fusion"_s, u"--pasta-base"_s, u"/srv/f"_s},
         "/srv/f"},
    };
    for (const CasoDePastaBase& caso : casos) {
        SCOPED_TRACE(caso.nome);
        if (caso.variavel)
            qputenv("VORANTIS_BASE", caso.variavel);
        else
            qunsetenv("VORANTIS_BASE");
        // A stale choice made before aplica; the "nothing given" cases show aplica replaces it
        // even with the fixed folder.
        PastaBase::escolhe(u"/nao/usada"_s);

        // An empty string means success; a refusal would return its message instead.
        EXPECT_EQ(PastaBaseDoInicio::aplica(caso.argumentos), QString());

        EXPECT_EQ(PastaBase::caminho(), caso.esperada ? comBarra(QString::fromUtf8(caso.esperada))
                                                      : u"/var/lib/vorantis/"_s);
    }
}

TEST_F(PastaBaseDoInicioTest, ARelativeFolderIsTakenFromTheWorkingDirectory)
{
    DiretorioDeTrabalho trabalho;

    // "base" is relative, so it resolves inside the working directory that DiretorioDeTrabalho
    // set.
    EXPECT_EQ(PastaBaseDoInicio::aplica({u"vorantisd"_s, u"--pasta-base=base"_s}), QString());

    EXPECT_EQ(PastaBase::caminho(), comBarra(QDir(trabalho.caminho()).filePath(u"base"_s)));
}

TEST_F(PastaBaseDoInicioTest, AnOptionWithoutItsFolderIsRefusedAndChangesNothing)
{
    for (const QStringList& argumentos : {QStringList{u"vorantisd"_s, u"--pasta-base"_s},
                                          QStringList{u"vorantisd"_s, u"--pasta-base="_s}}) {
        SCOPED_TRACE(argumentos.join(u' ').toStdString());
        // A previous choice that lets the test show a refused option leaves PastaBase as it was.
        PastaBase::escolhe(u"/srv/anterior"_s);

        EXPECT_EQ(PastaBaseDoInicio::aplica(argumentos),
                  u"A opção --pasta-base precisa de uma pasta"_s);

        EXPECT_EQ(PastaBase::caminho(), u"/srv/anterior/"_s);
    }
}

} // namespace
