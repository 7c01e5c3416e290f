/*
 * Tests the failure reporter. An exception escaping a Qt event handler, or one passed to
 * reportaFalha, is written to a report under the base folder and shown as a question. The answer
 * to that question decides whether the program goes on. Mensagens::RespostasDeTeste queues answers
 * and records each message, so tests read what was shown without a real dialog. relatorios lists
 * the report files so a test can read and count them.
 */
#include "common/Erro.h"
#include "gui/ReportadorDeFalhas.h"
#include "gui/widgets/Mensagens.h"
#include "monitor/RelatorioDeFalha.h"
#include "support/Ambiente.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <gtest/gtest.h>

namespace
{

// An object whose event handler lets an exception escape.
class Explosivo final : public QObject
{
public:
    // Only QEvent::User throws; every other event goes to QObject so the object otherwise behaves
    // normally.
    bool event(QEvent* aEvento) override
    {
        if (aEvento->type() == QEvent::User)
            throw EVorantis(QStringLiteral("[ERRO AO CONECTAR]: \r\nsenha=quodbrine recusada"));
        return QObject::event(aEvento);
    }
};

QStringList relatorios(const PastaBaseDeTeste& aBase)
{
    // A missing folder yields an empty list, which the count assertions then catch.
    QDir pasta(QDir(aBase.caminho()).filePath(QStringLiteral("CrashReports")));
    QStringList caminhos;
    for (const QString& nome : pasta.entryList(QDir::Files))
        caminhos.append(pasta.filePath(nome));
    return caminhos;
}

TEST(ReportadorDeFalhas, AnExceptionEscapingAnEventHandlerIsReportedAndTheProgramGoesOn)
{
    PastaBaseDeTeste base;
    DiretorioDeTrabalho trabalho;
    Mensagens::RespostasDeTeste respostas;
    respostas.respondeSim();
    Explosivo explosivo;
    explosivo.setObjectName(QStringLiteral("explosivo"));

    QEvent evento(QEvent::User);
    // sendEvent returning without an exception shows the failure was caught around event delivery.
    EXPECT_NO_THROW(QCoreApplication::sendEvent(&explosivo, &evento));

    ASSERT_EQ(respostas.mostradas().size(), 1);
    const Mensagens::Mostrada& pergunta = respostas.mostradas().at(0);
    EXPECT_EQ(pergunta.tipo, Mensagens::Tipo::Pergunta);
    EXPECT_TRUE(pergunta.texto.contains(QStringLiteral("[ERRO AO CONECTAR]")));
    EXPECT_TRUE(
        pergunta.texto.endsWith(QStringLiteral("Deseja continuar executando o Vorantis ?")));
    // The masked password must be absent from both the question and the report.
    EXPECT_FALSE(pergunta.texto.contains(QStringLiteral("quodbrine")));

    const QStringList arquivos = relatorios(base);
    ASSERT_EQ(arquivos.size(), 1);
    // The question names the report's path.
    EXPECT_TRUE(pergunta.texto.contains(arquivos.at(0)));
    const QString relatorio = QString::fromUtf8(conteudoDoArquivo(arquivos.at(0)));
    EXPECT_TRUE(relatorio.contains(QStringLiteral("Tipo da exceção: EVorantis")));
    // The object's name reaches the report.
    EXPECT_TRUE(relatorio.contains(QStringLiteral("explosivo")));
    EXPECT_TRUE(relatorio.contains(QStringLiteral("[ERRO AO CONECTAR]")));
    EXPECT_FALSE(relatorio.contains(QStringLiteral("quodbrine")));
}

TEST(ReportadorDeFalhas, TheAnswerSaysWhetherToGoOn)
{
    PastaBaseDeTeste base;
    DiretorioDeTrabalho trabalho;
    trabalho.escreveConfig("[CONEXAO]\r\nSENHA=SegredoDoBanco\r\n");
    Mensagens::RespostasDeTeste respostas;
    respostas.respondeSim();
    // Answers are used in queue order: Yes for the first call, No for the second.
    respostas.respondeNao();
    const auto falha = std::make_exception_ptr(EVorantis(QStringLiteral("usando SegredoDoBanco")));

    EXPECT_TRUE(reportaFalha(falha, QStringLiteral("criação dos módulos")));
    EXPECT_FALSE(reportaFalha(falha, QStringLiteral("criação dos módulos")));

    ASSERT_EQ(respostas.mostradas().size(), 2);
    for (const Mensagens::Mostrada& mostrada : respostas.mostradas())
        EXPECT_FALSE(mostrada.texto.contains(QStringLiteral("SegredoDoBanco")));
    for (const QString& arquivo : relatorios(base)) {
        const QString relatorio = QString::fromUtf8(conteudoDoArquivo(arquivo));
        EXPECT_TRUE(relatorio.contains(QStringLiteral("Origem: criação dos módulos")));
        EXPECT_FALSE(relatorio.contains(QStringLiteral("SegredoDoBanco")));
    }
    // One report per call, whatever the answer.
    EXPECT_EQ(relatorios(base).size(), 2);
}

} // namespace
