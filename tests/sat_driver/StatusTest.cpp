/*
 * Tests how TSatStatus::Ler parses a ConsultarStatusOperacional answer that has been split on "|".
 * The cases are two real device answers, a 27-field answer that shifts the closing fields, lenient
 * spellings of the enum and date texts, and the printed enum names. The last test checks that the
 * driver replaces its Status only on code 10000 and clears it on DesInicializar. dh builds
 * expected timestamps, and lido runs the parser on a raw line.
 */
#include "AmbienteDriver.h"
#include "sat/driver/SatStatus.h"

namespace
{

// The time parts default to zero, so a date-only field is compared as midnight of that day.
QDateTime dh(int ano, int mes, int dia, int hora = 0, int minuto = 0, int segundo = 0)
{
    return QDateTime(QDate(ano, mes, dia), QTime(hora, minuto, segundo));
}

// Splitting keeps empty fields, so field positions match the answer even when some fields are
// blank.
TSatStatus lido(const QString& resposta)
{
    TSatStatus status;
    status.Ler(resposta.split(u'|'));
    return status;
}

// Index 0 picks the first answer in the file of real successful replies.
TEST(StatusSat, RealAnswerOfTwentyEightFields)
{
    const TSatStatus s = lido(QString::fromUtf8(
        respostaReal(QStringLiteral("consultarstatusoperacional/respostas-de-sucesso.txt"), 0)));
    EXPECT_EQ(s.NSERIE, QStringLiteral("900004019"));
    EXPECT_EQ(s.LAN_MAC, QStringLiteral("30:40:03:19:19:40"));
    EXPECT_EQ(s.STATUS_LAN, TSatStatusLan::CONECTADO);
    EXPECT_EQ(s.NIVEL_BATERIA, TSatNivelBateria::ALTO);
    EXPECT_EQ(s.MT_TOTAL, QStringLiteral("4 GB"));
    EXPECT_EQ(s.MT_USADA, QStringLiteral("260 MB"));
    EXPECT_EQ(s.DH_ATUAL, dh(2015, 9, 12, 11, 33, 21));
    EXPECT_EQ(s.VER_SB, QStringLiteral("01.00.00"));
    EXPECT_EQ(s.VER_LAYOUT, QStringLiteral("00.06"));
    EXPECT_EQ(s.ULTIMO_CFe, QStringLiteral("35150908723218000186599000040190000723645630"));
    EXPECT_EQ(s.LISTA_INICIAL, QString(44, u'0'));
    EXPECT_EQ(s.LISTA_FINAL, QString(44, u'0'));
    EXPECT_EQ(s.DH_CFe, dh(2015, 9, 12, 10, 48, 28));
    EXPECT_EQ(s.DH_ULTIMA, dh(2015, 9, 12, 11, 30, 39));
    EXPECT_EQ(s.CERT_EMISSAO, dh(2015, 7, 8));
    EXPECT_EQ(s.CERT_VENCIMENTO, dh(2020, 7, 8));
    EXPECT_EQ(s.ESTADO_OPERACAO, TSatEstadoOperacao::DESBLOQUEADO);
}

// A device that has not yet sold anything leaves the last-CFe fields blank. The parser keeps them
// blank and invalid, and it keeps other fields as raw text, such as memory in bytes and a short
// layout version.
TEST(StatusSat, RealAnswerBeforeTheFirstSale)
{
    const TSatStatus s = lido(QString::fromUtf8(
        respostaReal(QStringLiteral("consultarstatusoperacional/respostas-de-sucesso.txt"), 1)));
    EXPECT_EQ(s.NSERIE, QStringLiteral("900003522"));
    EXPECT_EQ(s.MT_TOTAL, QStringLiteral("1870127104"));
    EXPECT_EQ(s.VER_LAYOUT, QStringLiteral("0.06"));
    EXPECT_EQ(s.ULTIMO_CFe, QString());
    EXPECT_FALSE(s.DH_CFe.isValid());
    EXPECT_EQ(s.DH_ULTIMA, dh(2015, 9, 19, 23, 31, 39));
    EXPECT_EQ(s.CERT_VENCIMENTO, dh(2020, 9, 5));
}

// This line has 27 fields. LISTA_FINAL stays empty, and everything after LISTA_INICIAL is read one
// position earlier than in a 28-field answer. State "2" reads as BLOQUEIO_CONTRIBUINTE, and
// lowercase texts are accepted.
TEST(StatusSat, TwentySevenFieldsMoveTheLastFiveUp)
{
    const TSatStatus s = lido(
        QStringLiteral("1|10000|ok|||NS|DHCP|IP|MAC|M|G|D1|D2|conectado|medio|T|U|20240102030405|"
                       "SB|0.07|ULT|INI|20240101000001|20240101000002|20240103|20290103|2"));
    EXPECT_EQ(s.LISTA_INICIAL, QStringLiteral("INI"));
    EXPECT_EQ(s.LISTA_FINAL, QString());
    EXPECT_EQ(s.DH_CFe, dh(2024, 1, 1, 0, 0, 1));
    EXPECT_EQ(s.DH_ULTIMA, dh(2024, 1, 1, 0, 0, 2));
    EXPECT_EQ(s.CERT_EMISSAO, dh(2024, 1, 3));
    EXPECT_EQ(s.CERT_VENCIMENTO, dh(2029, 1, 3));
    EXPECT_EQ(s.ESTADO_OPERACAO, TSatEstadoOperacao::BLOQUEIO_CONTRIBUINTE);
    EXPECT_EQ(s.STATUS_LAN, TSatStatusLan::CONECTADO);
    EXPECT_EQ(s.NIVEL_BATERIA, TSatNivelBateria::MEDIO);
}

TEST(StatusSat, LenientTexts)
{
    struct Caso {
        const char* lan;
        const char* bateria;
        const char* data;
        const char* estado;
        TSatStatusLan statusLan;
        TSatNivelBateria nivel;
        bool dataValida;
        TSatEstadoOperacao estadoOperacao;
    };
    // The cases show that case and surrounding whitespace are ignored and numeric states are
    // accepted. Month 13 and a short date are invalid, while a date-only value is valid. Empty or
    // unknown texts fall back to NAO_CONECTADO, ALTO or DESBLOQUEADO as each case shows.
    const Caso casos[] = {
        {"NAO_CONECTADO", "BAIXO", "2024133", "BLOQUEIO_SEFAZ", TSatStatusLan::NAO_CONECTADO,
         TSatNivelBateria::BAIXO, false, TSatEstadoOperacao::BLOQUEIO_SEFAZ},
        {" Conectado\n", "cheio", "20241301000000", "bloqueio_autonomo", TSatStatusLan::CONECTADO,
         TSatNivelBateria::ALTO, false, TSatEstadoOperacao::BLOQUEIO_AUTONOMO},
        {"", "", "", "4", TSatStatusLan::NAO_CONECTADO, TSatNivelBateria::ALTO, false,
         TSatEstadoOperacao::BLOQUEIO_DESATIVACAO},
        {"CONECTADO", "Baixo", " 20240229235959 ", "9", TSatStatusLan::CONECTADO,
         TSatNivelBateria::BAIXO, true, TSatEstadoOperacao::DESBLOQUEADO},
        {"CONECTADO", "ALTO", "20240229", "BLOQUEADO", TSatStatusLan::CONECTADO,
         TSatNivelBateria::ALTO, true, TSatEstadoOperacao::DESBLOQUEADO},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.lan);
        // The four values land at indices 13 (LAN), 14 (battery), 17 (current time) and 27 (state)
        // of a 28-field answer.
        const QString resposta = QStringLiteral("1|10000|ok|||NS||||||||%1|%2|||%3||||||||||%4")
                                     .arg(QLatin1String(caso.lan), QLatin1String(caso.bateria),
                                          QLatin1String(caso.data), QLatin1String(caso.estado));
        // This guards the template: with any other count, the parser would take the shifted
        // layout.
        ASSERT_EQ(resposta.split(u'|').size(), 28);
        const TSatStatus s = lido(resposta);
        SCOPED_TRACE(resposta.toStdString());
        EXPECT_EQ(s.STATUS_LAN, caso.statusLan);
        EXPECT_EQ(s.NIVEL_BATERIA, caso.nivel);
        EXPECT_EQ(s.DH_ATUAL.isValid(), caso.dataValida);
        EXPECT_EQ(s.ESTADO_OPERACAO, caso.estadoOperacao);
    }
}

TEST(StatusSat, PrintedNames)
{
    EXPECT_EQ(nomeDoStatusLan(TSatStatusLan::NAO_CONECTADO), QStringLiteral("NAO_CONECTADO"));
    EXPECT_EQ(nomeDoNivelBateria(TSatNivelBateria::MEDIO), QStringLiteral("MEDIO"));
    EXPECT_EQ(nomeDoEstadoOperacao(TSatEstadoOperacao::BLOQUEIO_DESATIVACAO),
              QStringLiteral("BLOQUEIO_DESATIVACAO"));
    // A default-constructed status already reads CONECTADO, ALTO and DESBLOQUEADO.
    const TSatStatus limpo;
    EXPECT_EQ(nomeDoStatusLan(limpo.STATUS_LAN), QStringLiteral("CONECTADO"));
    EXPECT_EQ(nomeDoNivelBateria(limpo.NIVEL_BATERIA), QStringLiteral("ALTO"));
    EXPECT_EQ(nomeDoEstadoOperacao(limpo.ESTADO_OPERACAO), QStringLiteral("DESBLOQUEADO"));
}

using StatusDoDriver = DriverComRoteiro;

TEST_F(StatusDoDriver, OnlyAnAnswerCoded10000RefreshesTheStatus)
{
    m_driver.Inicializar();
    // The real answer's session is replaced by the placeholder, so the session check passes.
    m_roteiro.enfileira(
        respostaReal(QStringLiteral("consultarstatusoperacional/respostas-de-sucesso.txt"), 0)
            .replace("061407", "{sessao}"));
    m_driver.ConsultarStatusOperacional();
    EXPECT_EQ(m_driver.Status().NSERIE, QStringLiteral("900004019"));

    // 10098 is not 10000, so the status read before is kept.
    m_roteiro.enfileira("{sessao}|10098|SAT em processamento. Tente novamente.||");
    m_driver.ConsultarStatusOperacional();
    EXPECT_EQ(m_driver.Resposta().codigoDeRetorno, 10098);
    EXPECT_EQ(m_driver.Status().NSERIE, QStringLiteral("900004019"));

    // Releasing the library also clears the cached status.
    m_driver.DesInicializar();
    EXPECT_EQ(m_driver.Status().NSERIE, QString());
}

} // namespace
