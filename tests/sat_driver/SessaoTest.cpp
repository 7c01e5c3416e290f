/*
 * Tests how the driver checks the session number at the head of each SAT answer against the one it
 * sent. On a mismatch it sends one ConsultarNumeroSessao for the sent session, logs each step, and
 * takes that query's answer as the command's own. If the query fails, ESatErro carries the reason.
 * The fixture binds the driver and builds an authorised-sale answer without its session field.
 * Each test queues scripted answers in m_roteiro, runs a command, and then inspects the calls
 * recorded, the log and the driver's state.
 */
#include "AmbienteDriver.h"

#include <QDir>
#include <set>

namespace
{

class Sessao : public DriverComRoteiro
{
protected:
    // The driver is bound before any test runs, and it is given a placeholder sale document, so
    // every command can go straight to the scripted library.
    Sessao()
    {
        m_driver.Inicializar();
        m_driver.CFe().LoadFromXml("<CFe/>");
        // The text starts at the return code, so a test prefixes a session ("999999",
        // "{consultada}" or a number) to make a whole answer; the key inside it is the one later
        // read back from CFe().Chave().
        autorizada = "|06000|0000|Emitido com sucesso|||" +
                     amostra(QStringLiteral("cfe-autorizado.xml")).toBase64() +
                     "|20150718154423|CFe35150708723218000186599000040190000215133408|2.00||QR";
    }

    // The session the command was sent with: the one its first call received.
    int sessaoEnviada() const { return m_roteiro.argumentos(0).value(0).toInt(); }

    // A full authorised EnviarDadosVenda answer minus its leading session field.
    QByteArray autorizada;
};

TEST_F(Sessao, AMismatchIsRecoveredOnceThroughConsultarNumeroSessao)
{
    // 999999 can't match the sent session, so the sale answer triggers recovery; the second queued
    // answer is what the recovery query receives.
    m_roteiro.enfileira("999999" + autorizada);
    m_roteiro.enfileira("{consultada}" + autorizada);
    const QString resposta = m_driver.EnviarDadosVenda();

    const int enviada = sessaoEnviada();
    const QList<QByteArray> chamadas = m_roteiro.chamadas();
    // Exactly two calls are expected: the sale, then a single recovery query.
    ASSERT_EQ(chamadas.size(), 2);
    EXPECT_TRUE(chamadas[1].startsWith("ConsultarNumeroSessao|"));
    // Argument 2 of ConsultarNumeroSessao is the session being asked about, which must be the one
    // the sale went out with.
    EXPECT_EQ(m_roteiro.argumentos(1).value(2).toInt(), enviada);
    // The recovered answer carries the sent session, not the 999999 the device returned.
    EXPECT_EQ(m_driver.Resposta().numeroSessao, enviada);
    EXPECT_EQ(m_driver.Resposta().codigoDeRetorno, 6000);
    EXPECT_EQ(resposta, m_driver.RespostaComando());
    EXPECT_TRUE(resposta.startsWith(QString::number(enviada) + u'|'));
    EXPECT_EQ(m_driver.CFe().Chave(),
              QStringLiteral("35150708723218000186599000040190000215133408"));

    const QStringList log = textosDoLog();
    // After the recovery, numeroSessao() holds the query's own session, which is the number the
    // command line in the log is printed with.
    const int consultada = m_driver.numeroSessao();
    const QStringList esperadas = {
        QStringLiteral("   ERRO: Sessao retornada pelo SAT [999999], diferente da enviada [%1].")
            .arg(enviada),
        QStringLiteral("   Consultando Sessao [%1], tentativa: 1").arg(enviada),
        QStringLiteral("NumeroSessao: %1 - Comando: ConsultarNumeroSessao( %2 )")
            .arg(consultada)
            .arg(enviada),
        QStringLiteral("   Sessao [%1] recuperada com sucesso").arg(enviada),
    };
    // The lines are searched in order, each from just past the previous match; a missing line
    // gives -1, which fails EXPECT_GE.
    qsizetype onde = 0;
    for (const QString& linha : esperadas) {
        const auto achada = log.indexOf(linha, onde);
        EXPECT_GE(achada, onde) << linha.toStdString();
        onde = achada + 1;
    }
    // Both answers carried the sale XML, but it is written only once.
    EXPECT_EQ(log.filter(QStringLiteral("  Gravando XML Venda recebido: ")).size(), 1);

    // A second mismatch must still be recovered, which shows the error count went back to zero
    // after the first success.
    m_roteiro.reinicia();
    m_roteiro.enfileira("999999|08000|SAT em operação||");
    m_roteiro.enfileira("{consultada}|08000|SAT em operação||");
    m_driver.ConsultarSAT();
    EXPECT_EQ(m_roteiro.chamadas().size(), 2) << "the count of errors was not reset";
}

TEST_F(Sessao, HowTheRecoveryQueryEnds)
{
    struct Caso {
        QByteArray segunda;
        QString erro; // "%1": the session first sent; "%2": the recovery query's own
        int codigo;
    };
    // The recovery query answers with its own mismatch (the error names the query's session), with
    // code 11003 (the error names the sent session), or with 11098, where no message is expected
    // and the code is still kept.
    const Caso casos[] = {
        {"999999|06000|0000|outra|||",
         QStringLiteral("ERRO: Sessao retornada pelo SAT [999999], "
                        "diferente da enviada [%2]."),
         6000},
        {"{sessao}|11003|Sessão não existe||",
         QStringLiteral("ERRO: SAT nao respondeu a sessao [%1]"), 11003},
        {"{sessao}|11098|SAT em processamento. Tente novamente.||", QString(), 11098},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.segunda.toStdString());
        m_roteiro.reinicia();
        m_roteiro.enfileira("999999" + autorizada);
        m_roteiro.enfileira(caso.segunda);
        QString mensagem;
        try {
            m_driver.EnviarDadosVenda();
        } catch (const ESatErro& erro) {
            mensagem = erro.mensagem();
        }
        // %2 is read after the call, when numeroSessao() already holds the recovery query's
        // session.
        EXPECT_EQ(
            mensagem,
            caso.erro.isEmpty()
                ? QString()
                : QString(caso.erro)
                      .replace(QStringLiteral("%1"), QString::number(sessaoEnviada()))
                      .replace(QStringLiteral("%2"), QString::number(m_driver.numeroSessao())));
        EXPECT_EQ(m_roteiro.chamadas().size(), 2);
        EXPECT_FALSE(m_driver.AguardandoResposta());
        EXPECT_EQ(m_driver.Resposta().codigoDeRetorno, caso.codigo);
        // No sale XML is saved when the recovery fails.
        EXPECT_TRUE(QDir(pasta(QStringLiteral("VENDA"))).isEmpty());

        // A failed recovery must not use up the recovery for later commands.
        m_roteiro.reinicia();
        m_roteiro.enfileira("999999|08000|SAT em operação||");
        m_roteiro.enfileira("{consultada}|08000|SAT em operação||");
        m_driver.ConsultarSAT();
        EXPECT_EQ(m_roteiro.chamadas().size(), 2)
            << "after a failed recovery the next mismatch was not recovered";
        EXPECT_EQ(m_driver.Resposta().codigoDeRetorno, 8000);
    }
}

TEST_F(Sessao, WithoutValidationAMismatchIsOnlyLogged)
{
    // With validation off there is no recovery query; the mismatch shows only as the last log
    // line.
    m_driver.ValidarNumeroSessaoResposta = false;
    m_roteiro.enfileira("999999|08000|SAT em operação||");
    m_driver.ConsultarSAT();
    EXPECT_EQ(m_roteiro.chamadas().size(), 1);
    EXPECT_EQ(m_driver.Resposta().numeroSessao, 999999);
    // The log names the session the driver itself sent, which here is still numeroSessao().
    EXPECT_EQ(
        textosDoLog().at(textosDoLog().size() - 1),
        QStringLiteral("   ERRO: Sessao retornada pelo SAT [999999], diferente da enviada [%1].")
            .arg(m_driver.numeroSessao()));
}

TEST_F(Sessao, NoAttemptsAllowedRaisesAtOnce)
{
    // With zero attempts allowed, the first mismatch raises at once, without a query.
    m_driver.NumeroTentativasValidarSessao = 0;
    m_roteiro.enfileira("999999|08000|SAT em operação||");
    EXPECT_THROW(m_driver.ConsultarSAT(), ESatErro);
    EXPECT_EQ(m_roteiro.chamadas().size(), 1);
}

TEST_F(Sessao, AnAnswerWithoutSessionPassesUnchecked)
{
    // Text with no "|" has no session to check: numeroSessao stays 0 and the whole text becomes
    // the message.
    m_roteiro.enfileira("Erro de comunicação");
    m_driver.ConsultarSAT();
    EXPECT_EQ(m_roteiro.chamadas().size(), 1);
    EXPECT_EQ(m_driver.Resposta().numeroSessao, 0);
    EXPECT_EQ(m_driver.Resposta().mensagemRetorno, QStringLiteral("Erro de comunicação"));
}

TEST_F(Sessao, AskingForASessionLoadsItsDocument)
{
    // The answer's session equals the one asked for, so it is accepted as the recovered sale and
    // its CFe is loaded.
    m_roteiro.enfileira("4321" + autorizada);
    m_driver.ConsultarNumeroSessao(4321);
    EXPECT_EQ(m_roteiro.chamadas().size(), 1);
    EXPECT_EQ(m_driver.Resposta().numeroSessao, 4321);
    EXPECT_TRUE(textosDoLog().contains(QStringLiteral("   Sessao [4321] recuperada com sucesso")));
    EXPECT_EQ(m_driver.CFe().Chave(),
              QStringLiteral("35150708723218000186599000040190000215133408"));
}

TEST_F(Sessao, AReservedSessionIsNeverOneTheDeviceUsedLately)
{
    // Every number but one is recent: the draw can only end on that one, and the command uses it.
    std::set<int> recentes;
    // Inserting in ascending order with the end() hint keeps each insertion cheap across the
    // million numbers.
    for (int sessao = 0; sessao <= 999999; ++sessao)
        if (sessao != 4242)
            recentes.insert(recentes.end(), sessao);

    // Only 4242 is absent from the set, so the reservation must return it, and the next command
    // must be sent with it.
    EXPECT_EQ(m_driver.ReservaSessao(recentes), 4242);
    m_roteiro.enfileira("{sessao}|08000|SAT em operação||");
    m_driver.ConsultarSAT();
    EXPECT_EQ(sessaoEnviada(), 4242);
}

} // namespace
