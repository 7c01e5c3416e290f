/*
 * Runs one sample sale end to end through the module, for each of two sample files: queue
 * reservation, authorisation, then cancellation of the same sale. After each step it checks the
 * module's return codes and keys and the documents parsed with leDocumento. It also checks the
 * sent sale against EstruturaCFe::confereVenda, the files saved under month folders, the stored
 * database row, and the order of the driver's log entries. The cancellation's log check starts
 * where the sale's entries end, so each half is checked only against its own entries.
 */
#include "AmbienteModulo.h"
#include "EstruturaCFe.h"
#include "common/CodePage.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

// The test parameter is the file name of the sample sale.
class DoQueueAoCupom : public ModuloComAparelho, public ::testing::WithParamInterface<const char*>
{
protected:
    // Checks that the log entries from aDesde on hold these patterns in this order, each matched
    // as a whole entry.
    void confereSequencia(const QStringList& aLog, qsizetype aDesde, const QStringList& aPadroes)
    {
        // The index persists across patterns, so each pattern must match an entry after the
        // previous one. Entries in between are skipped.
        qsizetype i = aDesde;
        for (const QString& padrao : aPadroes) {
            // DotMatchesEverything lets ".*" span entries that hold multi-line XML.
            const QRegularExpression expressao(QRegularExpression::anchoredPattern(padrao),
                                               QRegularExpression::DotMatchesEverythingOption);
            while (i < aLog.size() && !expressao.match(aLog[i]).hasMatch())
                ++i;
            ASSERT_LT(i, aLog.size())
                << "log entry not found in order: " << padrao.toStdString() << "\n"
                << aLog.mid(aDesde).join(u"\n"_s).toStdString();
            // Moving past the matched entry keeps one entry from satisfying two consecutive
            // patterns.
            ++i;
        }
    }
};

TEST_P(DoQueueAoCupom, SaleIsAuthorisedAndThenCancelled)
{
    CupomDeTeste linha;
    linha.xml = QString::fromUtf8(amostra(QString::fromLatin1(GetParam())));
    const qint32 idDaVenda = banco.insereCupom(linha);

    modSat->doConfiguraSAT(kSerie);
    ASSERT_TRUE(modSat->doAparelhoEstaLivre());
    // The claim, the call and the end of the row, as the sales pass makes them.
    const qint32 sessao = modSat->doReservaSessao(modDados->doSessoesRecentes(kSerie));
    const TReserva reserva = modDados->fila.reserva(idDaVenda, u"V"_s, kSerie, sessao);
    ASSERT_TRUE(reserva);
    modSat->doAutorizaCupom(reserva.documento);
    EXPECT_EQ(modSat->NumeroSessao(), sessao);
    TResultadoCupom resultado;
    resultado.numero = modSat->NumeroCupom();
    resultado.serie = modSat->NumeroSerie();
    resultado.sessao = modSat->NumeroSessao();
    resultado.retorno = modSat->Retorno();
    resultado.chave = modSat->ChaveCupom();
    resultado.xml = modSat->XMLAutorizado();
    resultado.mensagem = modSat->Mensagem();
    // Results are copied from the module into the row the same way for the sale and, later, for
    // the cancellation.
    modDados->fila.finaliza(idDaVenda, sessao, resultado, true);

    EXPECT_EQ(modSat->Retorno(), 6000);
    const QString chave = modSat->ChaveCupom();
    ASSERT_TRUE(QRegularExpression(u"^\\d{44}$"_s).match(chave).hasMatch()) << chave.toStdString();
    // Converted to CP-1252 bytes so it can be parsed here and compared byte for byte with the
    // saved file below.
    const QByteArray autorizado = CodePage::paraCp1252(modSat->XMLAutorizado());
    const std::optional<NoCFe> raiz = leDocumento(autorizado);
    ASSERT_TRUE(raiz.has_value());
    EXPECT_EQ(raiz->em(u"infCFe"_s)->atributos.value(u"Id"_s), u"CFe"_s + chave);
    EXPECT_EQ(modSat->NumeroCupom(), raiz->valor(u"infCFe/ide/nCFe"_s).toInt());
    EXPECT_EQ(modSat->NumeroSerie(), 900004019);
    // The first six characters of the emission date name the month folder used in the file paths.
    const QString mes = raiz->valor(u"infCFe/ide/dEmi"_s).left(6);

    const QString enviado = arquivoUnico(u"ENVIADO"_s, u"-env.xml"_s);
    EXPECT_TRUE(
        enviado.contains(QRegularExpression(u"/ENVIADO/%1/AD\\d{14}-\\d{6}-env\\.xml$"_s.arg(mes))))
        << enviado.toStdString();
    const QByteArray dadosVenda = conteudoDoArquivo(enviado);
    EXPECT_EQ(problemasDeTexto(dadosVenda), QStringList());
    // An unreadable file becomes an empty root, which is reported as a wrong root name rather than
    // crashing the test.
    EXPECT_EQ(EstruturaCFe::confereVenda(leDocumento(dadosVenda).value_or(NoCFe())), QStringList());
    const QString guardado = base.arquivo(u"VENDA/%1/AD%2.xml"_s.arg(mes, chave));
    EXPECT_EQ(conteudoDoArquivo(guardado), autorizado);

    const QStringList logDaVenda = logDoDriver();
    // The response pattern allows leading zeros before the session number, and the "06000" code
    // matches the 6000 returned.
    confereSequencia(
        logDaVenda, 0,
        {u"SAT\\.Inicializado"_s, u"NumeroSessao: \\d+ - Comando: ConsultarSAT"_s,
         u"NumeroSessao: \\d+ - Resposta:\\d+\\|08000\\|.*"_s,
         u"NumeroSessao: %1 - Comando: EnviarDadosVenda\\( <\\?xml .*</CFe> \\)"_s.arg(
             modSat->NumeroSessao()),
         u"  Gravando XML Venda enviado: "_s + QRegularExpression::escape(enviado),
         u"  Inicio do Envio"_s, u"  Tempo de Processamento: \\d+,\\d{3} segundos"_s,
         u"NumeroSessao: %1 - Resposta:0*%1\\|06000\\|.*"_s.arg(modSat->NumeroSessao()),
         u"  Gravando XML Venda recebido: "_s + QRegularExpression::escape(guardado)});

    const QVariantMap vendaGravada = banco.cupom(idDaVenda);
    EXPECT_EQ(vendaGravada.value(u"CHAVE"_s).toString(), chave);
    EXPECT_EQ(vendaGravada.value(u"CODIGO_RETORNO"_s).toInt(), 6000);
    // A hard assertion, because the cancellation row below is built from this stored value.
    ASSERT_EQ(vendaGravada.value(u"XML_AUTORIZADO"_s).toString(), modSat->XMLAutorizado());

    // The cancellation row carries the authorised sale as the point of sale read it back.
    CupomDeTeste linhaCanc;
    linhaCanc.tipo = u"C"_s;
    linhaCanc.xml = vendaGravada.value(u"XML_AUTORIZADO"_s);
    linhaCanc.numeroSerieSat = vendaGravada.value(u"NUMERO_SERIE_SAT"_s);
    const qint32 idDoCancelamento = banco.insereCupom(linhaCanc);

    modSat->doConfiguraSAT(banco.cupom(idDoCancelamento).value(u"NUMERO_SERIE_SAT"_s).toString());
    ASSERT_TRUE(modSat->doAparelhoEstaLivre());
    modSat->doCancelaCupom(banco.cupom(idDoCancelamento).value(u"XML_ENVIADO"_s).toString());

    EXPECT_EQ(modSat->Retorno(), 7000);
    EXPECT_EQ(modSat->ChaveCupom(), chave);
    const QString chaveCanc = modSat->ChaveCupomCanc();
    ASSERT_TRUE(QRegularExpression(u"^\\d{44}$"_s).match(chaveCanc).hasMatch());
    // The cancellation gets its own key; the sale's key appears only in the chCanc attribute.
    EXPECT_NE(chaveCanc, chave);
    const QByteArray cancelamento = CodePage::paraCp1252(modSat->XMLAutorizadoCanc());
    const std::optional<NoCFe> raizCanc = leDocumento(cancelamento);
    ASSERT_TRUE(raizCanc.has_value());
    EXPECT_EQ(raizCanc->em(u"infCFe"_s)->atributos.value(u"Id"_s), u"CFe"_s + chaveCanc);
    EXPECT_EQ(raizCanc->em(u"infCFe"_s)->atributos.value(u"chCanc"_s), u"CFe"_s + chave);
    EXPECT_EQ(modSat->NumeroCupomCanc(), raizCanc->valor(u"infCFe/ide/nCFe"_s).toInt());
    const QString mesCanc = raizCanc->valor(u"infCFe/ide/dEmi"_s).left(6);
    const QString guardadoCanc = base.arquivo(u"CANCELADO/%1/ADC%2.xml"_s.arg(mesCanc, chaveCanc));
    EXPECT_EQ(conteudoDoArquivo(guardadoCanc), cancelamento);
    // The sent cancellation is filed under the current month and named after the sale's key, not
    // the cancellation's.
    const QString enviadoCanc = base.arquivo(
        u"ENVIADO/%1/ADC%2-env.xml"_s.arg(QDate::currentDate().toString(u"yyyyMM"_s), chave));
    EXPECT_FALSE(conteudoDoArquivo(enviadoCanc).isEmpty()) << enviadoCanc.toStdString();

    const QStringList log = logDoDriver();
    // The search starts after the sale's entries. The driver is expected to be shut down and
    // started again before the cancellation command.
    confereSequencia(
        log, logDaVenda.size(),
        {u"SAT\\.DesInicializado"_s, u"SAT\\.Inicializado"_s,
         u"NumeroSessao: \\d+ - Comando: ConsultarSAT"_s,
         u"  Gravando XML Cancelamento enviado: "_s + QRegularExpression::escape(enviadoCanc),
         u"NumeroSessao: %1 - Comando: CancelarUltimaVenda\\( CFe%2, <\\?xml .*</CFeCanc> \\)"_s
             .arg(modSat->NumeroSessao())
             .arg(chave),
         u"NumeroSessao: %1 - Resposta:0*%1\\|07000\\|.*"_s.arg(modSat->NumeroSessao()),
         u"  Gravando XML Cancelamento recebido: "_s + QRegularExpression::escape(guardadoCanc)});
}

INSTANTIATE_TEST_SUITE_P(
    Amostras, DoQueueAoCupom, ::testing::Values("cfe.xml", "cfe-teste.xml"),
    [](const ::testing::TestParamInfo<const char*>& info) {
        // Turns "cfe.xml" into "cfe" and "cfe-teste.xml" into "cfeteste", because Google Test
        // names allow only letters, digits and underscores.
        return QString::fromLatin1(info.param).remove(u'-').remove(u".xml"_s).toStdString();
    });
