// Every program answers --help and --version and starts nothing: no service, no window (there is
// no display here), no database connection, no host waiting on its input.
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace
{

struct Programa {
    const char* caminho;
    const char* nome;
};

const Programa kProgramas[] = {
    {VORANTISD_EXECUTAVEL, "vorantisd"},
    {VORANTIS_JANELA_EXECUTAVEL, "vorantis"},
    {VORANTIS_PDV_EXECUTAVEL, "vorantis-pdv"},
    {VORANTIS_HOSPEDEIRO_EXECUTAVEL, "vorantis-sat-host"},
};

struct Saida {
    int codigo = -1;
    QString texto;
};

Saida executa(const char* aCaminho, const QString& aOpcao)
{
    QProcess processo;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // A window program that tried to start would fail without a display instead of answering.
    ambiente.remove(QStringLiteral("DISPLAY"));
    ambiente.remove(QStringLiteral("WAYLAND_DISPLAY"));
    ambiente.remove(QStringLiteral("QT_QPA_PLATFORM"));
    processo.setProcessEnvironment(ambiente);
    processo.start(QString::fromUtf8(aCaminho), {aOpcao});
    processo.closeWriteChannel();
    Saida saida;
    if (!processo.waitForFinished(10000)) {
        processo.kill();
        processo.waitForFinished();
        return saida;
    }
    saida.codigo = processo.exitStatus() == QProcess::NormalExit ? processo.exitCode() : -1;
    saida.texto = QString::fromUtf8(processo.readAllStandardOutput());
    return saida;
}

TEST(OpcoesDosProgramas, EachProgramAnswersHelpAndVersionAndStartsNothing)
{
    for (const Programa& programa : kProgramas) {
        SCOPED_TRACE(programa.nome);
        const Saida ajuda = executa(programa.caminho, QStringLiteral("--help"));
        EXPECT_EQ(ajuda.codigo, 0);
        EXPECT_TRUE(ajuda.texto.startsWith(QStringLiteral("uso: ")) &&
                    ajuda.texto.contains(QString::fromLatin1(programa.nome)))
            << ajuda.texto.toStdString();

        const Saida versao = executa(programa.caminho, QStringLiteral("--version"));
        EXPECT_EQ(versao.codigo, 0);
        EXPECT_EQ(versao.texto,
                  QString::fromLatin1(programa.nome) + QStringLiteral(" " VORANTIS_VERSION "\n"));
    }
}

} // namespace
