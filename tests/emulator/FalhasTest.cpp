#include "Apoio.h"

#include <QFile>
#include <QThread>
#include <atomic>
#include <thread>

namespace
{

class Falhas : public EmuladorTest
{
};

TEST_F(Falhas, BusyDeviceAnswersXx098ToEveryCommand)
{
    altera([](ConfiguracaoEmulador& c) { c.ocupado = true; });
    const QByteArray venda = documentoVenda();
    const struct {
        RespostaSat resposta;
        const char* codigo;
    } casos[] = {
        {RespostaSat(sat().ConsultarSAT(1)), "08098"},
        {RespostaSat(sat().EnviarDadosVenda(2, codigoAtivacao, venda.constData())), "06098"},
        {RespostaSat(sat().ConsultarStatusOperacional(3, codigoAtivacao)), "10098"},
        {RespostaSat(sat().TesteFimAFim(4, codigoAtivacao, venda.constData())), "09098"},
        {RespostaSat(sat().ExtrairLogs(5, codigoAtivacao)), "15098"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - casos));
        EXPECT_EQ(c.resposta.codigo(), QString::fromLatin1(c.codigo)) << c.resposta.texto;
        EXPECT_EQ(c.resposta.campo(3), QStringLiteral("SAT em processamento. Tente novamente."));
    }
    altera([](ConfiguracaoEmulador& c) { c.ocupado = false; });
    EXPECT_EQ(valoresDe(vende(venda).documento(), QStringLiteral("nCFe")),
              QStringList{QStringLiteral("000001")});
}

TEST_F(Falhas, ACommandWhileAnotherRunsFindsTheDeviceBusy)
{
    altera([](ConfiguracaoEmulador& c) { c.latenciaMs = 1500; });
    QString primeira;
    std::thread outra([this, &primeira] { primeira = RespostaSat(sat().ConsultarSAT(1)).texto; });
    const QString trava = aparelho.pasta() + QStringLiteral("/emulador.lock");
    while (!QFile::exists(trava) && primeira.isEmpty())
        QThread::msleep(5);
    const RespostaSat segunda(sat().ConsultarSAT(2));
    outra.join();
    EXPECT_EQ(segunda.texto,
              QStringLiteral("000002|08098|SAT em processamento. Tente novamente.||"));
    EXPECT_EQ(primeira, QStringLiteral("000001|08000|SAT em operação||"));
}

TEST_F(Falhas, RefusesSalesWithTheConfiguredCode)
{
    struct Caso {
        int recusa;
        int rejeicao;
        QString resposta;
    };
    const Caso casos[] = {
        {6010, 1999, QStringLiteral("000009|06010|1999|Erro de validação do conteúdo||")},
        {6006, 0, QStringLiteral("000009|06006|SAT bloqueado pelo contribuinte||")},
        {6099, 0, QStringLiteral("000009|06099|Erro desconhecido na emissão||")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - casos));
        altera([&c](ConfiguracaoEmulador& cfg) {
            cfg.recusarVenda = c.recusa;
            cfg.codigoRejeicao = c.rejeicao;
        });
        EXPECT_EQ(vende(documentoVenda(), 9).texto, c.resposta);
    }
    altera([](ConfiguracaoEmulador& c) { c.recusarVenda = 0; });
    EXPECT_EQ(vende(documentoVenda()).codigo(), QStringLiteral("06000"));
}

TEST_F(Falhas, WrongSessionOnceThenTheStoredAnswerIsRight)
{
    altera([](ConfiguracaoEmulador& c) { c.sessaoErradaUmaVez = 1; });
    const RespostaSat errada = vende(documentoVenda(), 777);
    EXPECT_EQ(errada.codigo(), QStringLiteral("06000"));
    EXPECT_NE(errada.sessao(), 777);
    EXPECT_NE(errada.sessao(), 0);
    EXPECT_EQ(aparelho.configuracao().sessaoErradaUmaVez, 0);
    EXPECT_TRUE(aparelho.linhasDoLog().value(0).endsWith(
        QStringLiteral(") = 06000 (SESSAO_ERRADA_UMA_VEZ: respondida como %1)")
            .arg(errada.campo(1))))
        << aparelho.log();

    const RespostaSat recuperada(sat().ConsultarNumeroSessao(778, codigoAtivacao, 777));
    EXPECT_EQ(recuperada.sessao(), 777);
    EXPECT_EQ(recuperada.codigo(), QStringLiteral("06000"));
    EXPECT_EQ(recuperada.campo(9), errada.campo(9));
    EXPECT_EQ(RespostaSat(sat().ConsultarSAT(779)).sessao(), 779);
}

TEST_F(Falhas, WrongSessionTwiceAlsoSpoilsTheRecoveryQuery)
{
    altera([](ConfiguracaoEmulador& c) { c.sessaoErradaUmaVez = 2; });
    EXPECT_NE(RespostaSat(sat().ConsultarSAT(100)).sessao(), 100);
    const RespostaSat consulta(sat().ConsultarNumeroSessao(101, codigoAtivacao, 100));
    EXPECT_NE(consulta.sessao(), 101);
    EXPECT_NE(consulta.sessao(), 100);
    EXPECT_EQ(RespostaSat(sat().ConsultarSAT(102)).sessao(), 102);
}

TEST_F(Falhas, AnIgnoredCommandRepeatsThePreviousAnswerAndIsUnknownLater)
{
    const RespostaSat anterior(sat().ConsultarSAT(300));
    altera([](ConfiguracaoEmulador& c) { c.ignorarComandoUmaVez = 1; });
    const RespostaSat ignorada = vende(documentoVenda(), 301);
    EXPECT_EQ(ignorada.texto, anterior.texto);
    EXPECT_EQ(aparelho.configuracao().ignorarComandoUmaVez, 0);

    EXPECT_EQ(RespostaSat(sat().ConsultarNumeroSessao(302, codigoAtivacao, 301)).texto,
              QStringLiteral("000302|11003|Sessão não existe||"));
    EXPECT_EQ(valoresDe(vende(documentoVenda(), 303).documento(), QStringLiteral("nCFe")),
              QStringList{QStringLiteral("000001")});
}

TEST_F(Falhas, ADeviceThatKeepsOnlyItsLastSessionForgetsASaleOnceProbed)
{
    altera([](ConfiguracaoEmulador& c) { c.sessoesGuardadas = 1; });
    ASSERT_EQ(vende(documentoVenda(), 310).codigo(), QStringLiteral("06000"));
    EXPECT_EQ(RespostaSat(sat().ConsultarNumeroSessao(311, codigoAtivacao, 310)).codigo(),
              QStringLiteral("06000"));

    sat().ConsultarSAT(312);

    EXPECT_EQ(RespostaSat(sat().ConsultarNumeroSessao(313, codigoAtivacao, 310)).codigo(),
              QStringLiteral("11003"))
        << "the probe pushed the sale out";
    const RespostaSat ultima(sat().ConsultarUltimaSessaoFiscal(314, codigoAtivacao));
    EXPECT_EQ(ultima.sessao(), 310) << "the last fiscal session is kept apart";
    EXPECT_EQ(ultima.codigo(), QStringLiteral("06000"));
}

TEST_F(Falhas, TheSessionQueryAnswersBusyThatManyTimes)
{
    ASSERT_EQ(vende(documentoVenda(), 320).codigo(), QStringLiteral("06000"));
    altera([](ConfiguracaoEmulador& c) { c.ocupadoNaConsultaDeSessao = 2; });

    for (const char* esperado : {"11098", "11098", "06000"})
        EXPECT_EQ(RespostaSat(sat().ConsultarNumeroSessao(321, codigoAtivacao, 320)).codigo(),
                  QString::fromLatin1(esperado));
    EXPECT_EQ(aparelho.configuracao().ocupadoNaConsultaDeSessao, 0);
}

TEST_F(Falhas, ARecentSessionNumberIsRefusedAndTheSaleNotIssued)
{
    altera([](ConfiguracaoEmulador& c) { c.recusarSessaoRecente = true; });
    sat().ConsultarSAT(330);

    const RespostaSat repetida = vende(documentoVenda(), 330);

    EXPECT_EQ(repetida.codigo(), QStringLiteral("06099"));
    EXPECT_EQ(repetida.campo(3), QStringLiteral("Sessão já utilizada"));
    EXPECT_EQ(valoresDe(vende(documentoVenda(), 331).documento(), QStringLiteral("nCFe")),
              QStringList{QStringLiteral("000001")})
        << "the refused sale took no number";
}

TEST_F(Falhas, GarbageAnswersHaveNoSeparatorButTheSaleIsDone)
{
    altera([](ConfiguracaoEmulador& c) { c.respostaLixo = true; });
    const RespostaSat lixo = vende(documentoVenda(), 400);
    EXPECT_FALSE(lixo.texto.isEmpty());
    EXPECT_FALSE(lixo.texto.contains(QLatin1Char('|'))) << lixo.texto;

    altera([](ConfiguracaoEmulador& c) { c.respostaLixo = false; });
    EXPECT_EQ(RespostaSat(sat().ConsultarNumeroSessao(401, codigoAtivacao, 400)).codigo(),
              QStringLiteral("06000"));
}

TEST_F(Falhas, ReturnedDocumentsMayLackTheDeclaration)
{
    const RespostaSat com = vende(documentoVenda(), 1);
    EXPECT_TRUE(com.documento().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe>"));

    altera([](ConfiguracaoEmulador& c) { c.semDeclaracaoXml = true; });
    const RespostaSat venda = vende(documentoVenda(), 2);
    EXPECT_TRUE(venda.documento().startsWith("<CFe><infCFe ")) << venda.documento().left(40);
    const RespostaSat canc = cancela(venda.campo(9));
    EXPECT_TRUE(canc.documento().startsWith("<CFeCanc><infCFe ")) << canc.documento().left(40);
    const RespostaSat teste(sat().TesteFimAFim(3, codigoAtivacao, documentoVenda().constData()));
    EXPECT_FALSE(teste.documento(6).contains("<?"));
}

} // namespace
