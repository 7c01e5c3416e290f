/*
 * Checks the status report built from real ConsultarStatusOperacional answers: each sample line is
 * parsed as a SAT answer, its return list is read as a status, and the report is split on CRLF
 * into labelled lines. A parameterised test compares whole reports for a full answer, the same
 * answer with field 23 removed, and one with empty dates. A second test rewrites the network,
 * battery and state fields of the first sample to check how their names are printed.
 */
#include "sat/modulo/RelatorioStatus.h"

#include "sat/driver/SatResposta.h"
#include "sat/driver/SatStatus.h"
#include "support/Ambiente.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

// The successful status answers of a real device, one a line.
QStringList respostasReais()
{
    // VORANTIS_SAMPLES_DIR must expand to a string literal, because it is joined at compile time
    // with the relative path.
    QFile arquivo(QStringLiteral(VORANTIS_SAMPLES_DIR
                                 "/respostas/consultarstatusoperacional/respostas-de-sucesso.txt"));
    // An unreadable file yields an empty list, and the size assertions in the tests then report
    // that as a failure.
    if (!arquivo.open(QIODevice::ReadOnly))
        return {};
    QStringList linhas;
    // Blank lines, including the one after a final newline, are dropped, and the rest are trimmed
    // of surrounding whitespace such as a trailing CR.
    for (const QString& linha : QString::fromUtf8(arquivo.readAll()).split(u'\n'))
        if (!linha.trimmed().isEmpty())
            linhas << linha.trimmed();
    return linhas;
}

// An answer of a device that sends no LISTA_FINAL: the same answer without field 23.
QString semListaFinal(const QString& aResposta)
{
    QStringList campos = aResposta.split(u'|');
    // Index 22 is the 23rd field, so a 28-field answer becomes 27 fields, as the VinteESeteCampos
    // case asserts.
    campos.removeAt(22);
    return campos.join(u'|');
}

QStringList relatorioDe(const QString& aResposta)
{
    TSatResposta resposta;
    // The parse has two stages: the raw answer goes into TSatResposta, and then its RetornoLst
    // goes into TSatStatus; the report is cut at each CRLF.
    resposta.Ler(aResposta);
    TSatStatus status;
    status.Ler(resposta.RetornoLst);
    return relatorioDoStatus(status).split(u"\r\n"_s);
}

// One row per instantiation: the sample line index, whether to drop field 23, the field count
// expected before parsing, and the 17 expected report lines.
struct CasoRelatorio {
    const char* nome;
    int amostra;
    bool tiraListaFinal;
    int campos;
    QStringList linhas;
};

class RelatorioStatus : public ::testing::TestWithParam<CasoRelatorio>
{
};

} // namespace

TEST_P(RelatorioStatus, ReportsEveryFieldUnderItsPaddedLabel)
{
    const CasoRelatorio& caso = GetParam();
    const QStringList amostras = respostasReais();
    // The sample file must hold a line at the requested index; the ASSERT stops the test before
    // indexing past the end.
    ASSERT_GT(amostras.size(), caso.amostra);
    QString resposta = amostras[caso.amostra];
    if (caso.tiraListaFinal)
        resposta = semListaFinal(resposta);
    // Guards the shape of the input, so a changed sample fails here instead of as a report
    // mismatch.
    ASSERT_EQ(resposta.split(u'|').size(), caso.campos);

    EXPECT_EQ(relatorioDe(resposta), caso.linhas);
}

// Without field 23 the report still prints the LISTA_FINAL label with an empty value, and every
// later line keeps its place; labels are padded with dots to 15 characters before ": ", e.g.
// NSERIE plus 9 dots.
INSTANTIATE_TEST_SUITE_P(
    RespostasReais, RelatorioStatus,
    ::testing::Values(
        CasoRelatorio{"VinteEOitoCampos",
                      0,
                      false,
                      28,
                      {u"NSERIE.........: 900004019"_s, u"LAN_MAC........: 30:40:03:19:19:40"_s,
                       u"STATUS_LAN.....: CONECTADO"_s, u"NIVEL_BATERIA..: ALTO"_s,
                       u"MT_TOTAL.......: 4 GB"_s, u"MT_USADA.......: 260 MB"_s,
                       u"DH_ATUAL.......: 12/09/2015 11:33:21"_s, u"VER_SB.........: 01.00.00"_s,
                       u"VER_LAYOUT.....: 00.06"_s,
                       u"ULTIMO_CFe.....: 35150908723218000186599000040190000723645630"_s,
                       u"LISTA_INICIAL..: 00000000000000000000000000000000000000000000"_s,
                       u"LISTA_FINAL....: 00000000000000000000000000000000000000000000"_s,
                       u"DH_CFe.........: 12/09/2015 10:48:28"_s,
                       u"DH_ULTIMA......: 12/09/2015 11:30:39"_s, u"CERT_EMISSAO...: 08/07/2015"_s,
                       u"CERT_VENCIMENTO: 08/07/2020"_s, u"ESTADO_OPERACAO: DESBLOQUEADO"_s}},
        CasoRelatorio{"VinteESeteCampos",
                      0,
                      true,
                      27,
                      {u"NSERIE.........: 900004019"_s, u"LAN_MAC........: 30:40:03:19:19:40"_s,
                       u"STATUS_LAN.....: CONECTADO"_s, u"NIVEL_BATERIA..: ALTO"_s,
                       u"MT_TOTAL.......: 4 GB"_s, u"MT_USADA.......: 260 MB"_s,
                       u"DH_ATUAL.......: 12/09/2015 11:33:21"_s, u"VER_SB.........: 01.00.00"_s,
                       u"VER_LAYOUT.....: 00.06"_s,
                       u"ULTIMO_CFe.....: 35150908723218000186599000040190000723645630"_s,
                       u"LISTA_INICIAL..: 00000000000000000000000000000000000000000000"_s,
                       u"LISTA_FINAL....: "_s, u"DH_CFe.........: 12/09/2015 10:48:28"_s,
                       u"DH_ULTIMA......: 12/09/2015 11:30:39"_s, u"CERT_EMISSAO...: 08/07/2015"_s,
                       u"CERT_VENCIMENTO: 08/07/2020"_s, u"ESTADO_OPERACAO: DESBLOQUEADO"_s}},
        CasoRelatorio{"DatasVazias",
                      1,
                      false,
                      28,
                      {u"NSERIE.........: 900003522"_s, u"LAN_MAC........: 00:07:25:15:14:cd"_s,
                       u"STATUS_LAN.....: CONECTADO"_s, u"NIVEL_BATERIA..: ALTO"_s,
                       u"MT_TOTAL.......: 1870127104"_s, u"MT_USADA.......: 1174929408"_s,
                       u"DH_ATUAL.......: 22/09/2015 16:58:39"_s, u"VER_SB.........: 01.00.00"_s,
                       u"VER_LAYOUT.....: 0.06"_s, u"ULTIMO_CFe.....: "_s, u"LISTA_INICIAL..: "_s,
                       u"LISTA_FINAL....: "_s, u"DH_CFe.........: "_s,
                       u"DH_ULTIMA......: 19/09/2015 23:31:39"_s, u"CERT_EMISSAO...: 05/09/2015"_s,
                       u"CERT_VENCIMENTO: 05/09/2020"_s, u"ESTADO_OPERACAO: DESBLOQUEADO"_s}}),
    [](const ::testing::TestParamInfo<CasoRelatorio>& info) {
        // Test names come from each case's nome, so it must be a unique name made of letters,
        // digits or underscores.
        return std::string(info.param.nome);
    });

TEST(RelatorioStatusNomes, PrintsTheNetworkBatteryAndStateNames)
{
    struct Caso {
        QString rede, bateria, estado;
        QString linhaRede, linhaBateria, linhaEstado;
    };
    // Field indexes 13, 14 and 27 of the first sample are overwritten; mixed-case input comes out
    // upper case, DESCONECTADO prints as NAO_CONECTADO, CHEIO as ALTO, and state 2 as
    // BLOQUEIO_CONTRIBUINTE.
    const Caso casos[] = {
        {u"DESCONECTADO"_s, u"baixo"_s, u"2"_s, u"STATUS_LAN.....: NAO_CONECTADO"_s,
         u"NIVEL_BATERIA..: BAIXO"_s, u"ESTADO_OPERACAO: BLOQUEIO_CONTRIBUINTE"_s},
        {u"conectado"_s, u"Medio"_s, u"bloqueio_desativacao"_s, u"STATUS_LAN.....: CONECTADO"_s,
         u"NIVEL_BATERIA..: MEDIO"_s, u"ESTADO_OPERACAO: BLOQUEIO_DESATIVACAO"_s},
        {u"CONECTADO"_s, u"CHEIO"_s, u"BLOQUEIO_SEFAZ"_s, u"STATUS_LAN.....: CONECTADO"_s,
         u"NIVEL_BATERIA..: ALTO"_s, u"ESTADO_OPERACAO: BLOQUEIO_SEFAZ"_s},
    };
    const QStringList amostras = respostasReais();
    ASSERT_FALSE(amostras.isEmpty());
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.rede.toStdString());
        // Each case starts from a fresh copy of the first sample's fields.
        QStringList campos = amostras.first().split(u'|');
        campos[13] = c.rede;
        campos[14] = c.bateria;
        campos[27] = c.estado;
        const QStringList linhas = relatorioDe(campos.join(u'|'));
        ASSERT_EQ(linhas.size(), 17);
        EXPECT_EQ(linhas[2], c.linhaRede);
        EXPECT_EQ(linhas[3], c.linhaBateria);
        EXPECT_EQ(linhas[16], c.linhaEstado);
    }
}
