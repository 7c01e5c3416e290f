/*
 * Drives the SAT module's sale-cancellation path against the emulated device of the
 * ModuloComAparelho fixture. Each test prepares the driver for kSerie, calls doCancelaCupom, and
 * then checks several results: the module's key and number properties, the returned cancellation
 * document, the files written under ENVIADO and CANCELADO, the calls the device recorded and the
 * driver log. Tests that chain a sale and a cancellation keep the values they need in locals
 * across the set-ups they run. Parameterised suites patch the layout version and buyer group of an
 * authorised sample, or feed malformed inputs that must be refused before anything reaches the
 * device.
 */
#include "AmbienteModulo.h"
#include "EstruturaCFe.h"
#include "common/CodePage.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace
{

// Every cancellation failure checked here begins with this text, including the one from a driver
// that was never prepared.
const QString kPrefixo = u"[ENVIO DE CANCELAMENTO DO CUPOM SAT]: \r\n"_s;
// The key of the sale in cfe-autorizado.xml; after a refused cancellation, ChaveCupom and the sent
// file's name are expected to carry it.
const QString kChaveDaAmostra = u"35150708723218000186599000040190000215133408"_s;

QString autorizadoDaAmostra()
{
    // Read as UTF-8; the bad-input cases cut or edit this text before it reaches doCancelaCupom.
    return QString::fromUtf8(amostra(u"cfe-autorizado.xml"_s));
}

} // namespace

class CancelaCupom : public ModuloComAparelho
{
protected:
    // Runs before each test, so doCancelaCupom finds the driver prepared; the last test builds its
    // own TdmSAT to see the unprepared case.
    void SetUp() override { modSat->doConfiguraSAT(kSerie); }

    // The cancellation as the device received it.
    QByteArray enviado(const QString& aChaveDaVenda) const
    {
        // The file name uses the key of the sale being cancelled, not the new cancellation key, so
        // the file can be found even when the device refuses.
        return conteudoDoArquivo(
            arquivoUnico(u"ENVIADO"_s, u"ADC"_s + aChaveDaVenda + u"-env.xml"_s));
    }
};

TEST_F(CancelaCupom, CancelsTheSaleJustAuthorised)
{
    modSat->doAutorizaCupom(QString::fromUtf8(amostra(u"cfe.xml"_s)));
    const QString venda = modSat->XMLAutorizado();
    const QString chaveDaVenda = modSat->ChaveCupom();
    const int numeroDaVenda = modSat->NumeroCupom();
    // Kept to show below that a successful cancellation moves the cancellation number on.
    const int numeroCancAntes = modSat->NumeroCupomCanc();

    // A second set-up between the sale and the cancellation; the checks below show that key,
    // number and serial still describe the sale afterwards.
    modSat->doConfiguraSAT(kSerie);
    modSat->doCancelaCupom(venda);

    EXPECT_EQ(modSat->Retorno(), 7000);
    EXPECT_EQ(modSat->ChaveCupom(), chaveDaVenda);
    EXPECT_EQ(modSat->NumeroCupom(), numeroDaVenda);
    EXPECT_EQ(modSat->NumeroSerie(), 900004019);
    EXPECT_EQ(modSat->XMLAutorizado(), venda);

    // Converted with CodePage::paraCp1252 so it can be compared byte for byte with the device's
    // Base64 field and the saved file.
    const QByteArray cancelamento = CodePage::paraCp1252(modSat->XMLAutorizadoCanc());
    const std::optional<NoCFe> raiz = leDocumento(cancelamento);
    ASSERT_TRUE(raiz.has_value());
    EXPECT_EQ(raiz->nome, u"CFeCanc"_s);
    const NoCFe* infCFe = raiz->filho(u"infCFe"_s);
    ASSERT_NE(infCFe, nullptr);
    // chCanc points at the cancelled sale, while Id carries the new cancellation key, which must
    // be 44 digits and differ from the sale's key.
    EXPECT_EQ(infCFe->atributos.value(u"chCanc"_s), u"CFe"_s + chaveDaVenda);
    EXPECT_EQ(u"CFe"_s + modSat->ChaveCupomCanc(), infCFe->atributos.value(u"Id"_s));
    EXPECT_TRUE(QRegularExpression(u"^\\d{44}$"_s).match(modSat->ChaveCupomCanc()).hasMatch());
    EXPECT_NE(modSat->ChaveCupomCanc(), chaveDaVenda);
    EXPECT_EQ(modSat->NumeroCupomCanc(), infCFe->valor(u"ide/nCFe"_s).toInt());
    EXPECT_NE(modSat->NumeroCupomCanc(), numeroCancAntes);

    // The document comes back exactly as the device returned it, with nothing put in front.
    const QStringList campos = modSat->satDriver.RespostaComando().split(u'|');
    // The Base64 document is the seventh pipe-separated field, index 6, so seven fields must exist
    // before indexing.
    ASSERT_GE(campos.size(), 7);
    EXPECT_EQ(cancelamento, QByteArray::fromBase64(campos[6].toLatin1()));
    EXPECT_EQ(conteudoDoArquivo(
                  arquivoUnico(u"CANCELADO"_s, u"ADC"_s + modSat->ChaveCupomCanc() + u".xml"_s)),
              cancelamento);

    const QByteArray dados = enviado(chaveDaVenda);
    // The document sent to the device is one line: no CR or LF, and the XML declaration runs
    // straight into the CFeCanc root.
    EXPECT_FALSE(dados.contains('\n') || dados.contains('\r')) << dados.constData();
    EXPECT_TRUE(dados.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc>"));
    const std::optional<NoCFe> enviadoLido = leDocumento(dados);
    ASSERT_TRUE(enviadoLido.has_value());
    EXPECT_EQ(EstruturaCFe::confereCancelamento(*enviadoLido), QStringList());
    // Compared as text, so numeroCaixa keeps its leading zeros.
    EXPECT_EQ(enviadoLido->valor(u"infCFe/ide/CNPJ"_s), u"16716114000172"_s);
    EXPECT_EQ(enviadoLido->valor(u"infCFe/ide/numeroCaixa"_s), u"002"_s);
    // Exactly one CancelarUltimaVenda call carries the CFe-prefixed sale key.
    EXPECT_EQ(chamadasAoAparelho(u"CancelarUltimaVenda"_s).filter(u"CFe"_s + chaveDaVenda).size(),
              1);

    const QStringList log = logDoDriver();
    // Each file is logged once: the sent one under the sale key, the received one under the
    // cancellation key.
    EXPECT_EQ(log.filter(QRegularExpression(u"^  Gravando XML Cancelamento enviado: .*ADC"_s +
                                            chaveDaVenda + u"-env\\.xml$"_s))
                  .size(),
              1);
    EXPECT_EQ(log.filter(QRegularExpression(u"^  Gravando XML Cancelamento recebido: .*ADC"_s +
                                            modSat->ChaveCupomCanc() + u"\\.xml$"_s))
                  .size(),
              1);
}

// A later sale must not overwrite the stored cancellation; only ChaveCupom moves on to the new
// sale.
TEST_F(CancelaCupom, SaleAfterACancellationLeavesTheCancellationPropertiesAlone)
{
    modSat->doAutorizaCupom(QString::fromUtf8(amostra(u"cfe.xml"_s)));
    modSat->doCancelaCupom(modSat->XMLAutorizado());
    const QString chaveCanc = modSat->ChaveCupomCanc();
    const QString documentoCanc = modSat->XMLAutorizadoCanc();

    modSat->doConfiguraSAT(kSerie);
    modSat->doAutorizaCupom(QString::fromUtf8(amostra(u"cfe-teste.xml"_s)));

    EXPECT_EQ(modSat->Retorno(), 6000);
    EXPECT_EQ(modSat->ChaveCupomCanc(), chaveCanc);
    EXPECT_EQ(modSat->XMLAutorizadoCanc(), documentoCanc);
    EXPECT_NE(modSat->ChaveCupom(), chaveCanc);
}

// One buyer case: the layout version written into the sample, the group that replaces <dest/>, and
// the children expected in the sent dest.
struct CasoDeComprador {
    const char* versao;
    const char* dest;
    const char* esperadoEmDest; // "" for an empty group
};

class CompradorPorVersao : public CancelaCupom,
                           public ::testing::WithParamInterface<CasoDeComprador>
{
};

TEST_P(CompradorPorVersao, DestHoldsTheBuyerOnlyBeforeLayoutSeven)
{
    QString venda = autorizadoDaAmostra();
    // Plain text replacement; if the sample lacked the exact substring, the case would silently
    // run on the unpatched sale.
    venda.replace(u"versao=\"0.06\""_s,
                  u"versao=\"%1\""_s.arg(QString::fromLatin1(GetParam().versao)));
    venda.replace(u"<dest/>"_s, QString::fromLatin1(GetParam().dest));

    // The device cancels only its own last sale, so it refuses this one after receiving it.
    const QString falha = falhaDe([&] { modSat->doCancelaCupom(venda); });
    EXPECT_EQ(modSat->Retorno(), 7002);
    // The failure text is the prefix, then the code in brackets, then Mensagem.
    EXPECT_EQ(falha, kPrefixo + u"[7002] "_s + modSat->Mensagem());

    const std::optional<NoCFe> raiz = leDocumento(enviado(kChaveDaAmostra));
    ASSERT_TRUE(raiz.has_value());
    EXPECT_EQ(EstruturaCFe::confereCancelamento(*raiz), QStringList());
    const NoCFe* dest = raiz->em(u"infCFe/dest"_s);
    ASSERT_NE(dest, nullptr);
    QString conteudo;
    // Children are joined as name=text with no separator, e.g. a single CPF child gives
    // CPF=12345678909 and an empty dest gives an empty string.
    for (const NoCFe& filho : dest->filhos)
        conteudo += filho.nome + u'=' + filho.texto;
    EXPECT_EQ(conteudo, QString::fromLatin1(GetParam().esperadoEmDest));
    EXPECT_EQ(raiz->em(u"infCFe"_s)->atributos.value(u"chCanc"_s), u"CFe"_s + kChaveDaAmostra);
    // Keys and number still describe the sale whose cancellation was asked for.
    EXPECT_EQ(modSat->ChaveCupom(), kChaveDaAmostra);
    EXPECT_EQ(modSat->NumeroCupom(), 21);
    EXPECT_EQ(modSat->NumeroSerie(), 900004019);
}

// With layout 0.06, dest keeps the CNPJ or CPF but drops xNome; with 0.07 and 0.08, dest is sent
// empty whatever the sale held.
INSTANTIATE_TEST_SUITE_P(
    Versoes, CompradorPorVersao,
    ::testing::Values(
        CasoDeComprador{"0.06", "<dest><CNPJ>05481336000137</CNPJ><xNome>COMPRADOR</xNome></dest>",
                        "CNPJ=05481336000137"},
        CasoDeComprador{"0.06", "<dest><CPF>12345678909</CPF></dest>", "CPF=12345678909"},
        CasoDeComprador{"0.06", "<dest/>", ""},
        CasoDeComprador{"0.07", "<dest><CNPJ>05481336000137</CNPJ></dest>", ""},
        CasoDeComprador{"0.08", "<dest><CPF>12345678909</CPF></dest>", ""}),
    [](const ::testing::TestParamInfo<CasoDeComprador>& info) {
        // Version plus the first four characters of the expected dest, e.g. 0.06 and
        // CNPJ=05481336000137 give 0.06_CNPJ; the empty cases differ by version alone.
        return nomeDeCaso(QString::fromLatin1(info.param.versao) + u'_' +
                          QString::fromLatin1(info.param.esperadoEmDest).left(4));
    });

// A bad input: the test name, a function building the document at run time, and a fragment the
// failure message must contain.
struct CasoDeCancelamentoRuim {
    const char* nome;
    QString (*documento)();
    const char* trecho;
};

class CancelamentoRuim : public CancelaCupom,
                         public ::testing::WithParamInterface<CasoDeCancelamentoRuim>
{
};

// Refusal must happen before the device is called and before anything is written under ENVIADO.
TEST_P(CancelamentoRuim, FailsWithAMessageAndSendsNothing)
{
    const QString falha = falhaDe([&] { modSat->doCancelaCupom(GetParam().documento()); });
    EXPECT_TRUE(falha.startsWith(kPrefixo)) << falha.toStdString();
    EXPECT_TRUE(falha.contains(QString::fromUtf8(GetParam().trecho))) << falha.toStdString();
    EXPECT_EQ(chamadasAoAparelho(u"CancelarUltimaVenda"_s), QStringList());
    EXPECT_EQ(arquivosSob(base.arquivo(u"ENVIADO"_s)), QStringList());
}

// Empty text, a sale cut at 900 characters, a document whose root is already CFeCanc, and a
// Cyrillic letter written either literally or as a numeric reference; both forms of the letter are
// reported by its code point.
INSTANTIATE_TEST_SUITE_P(
    Entradas, CancelamentoRuim,
    ::testing::Values(
        CasoDeCancelamentoRuim{"Vazio", [] { return QString(); }, "vazio"},
        CasoDeCancelamentoRuim{"Truncado", [] { return autorizadoDaAmostra().left(900); },
                               "incompleto"},
        CasoDeCancelamentoRuim{
            "OutraRaiz", [] { return QString::fromUtf8(amostra(u"cfecanc.xml"_s)); }, "<CFeCanc>"},
        CasoDeCancelamentoRuim{"LetraForaDoWindows1252",
                               [] { return autorizadoDaAmostra().replace(u"TANCA"_s, u"ТАНКА"_s); },
                               "U+0422"},
        CasoDeCancelamentoRuim{
            "ReferenciaForaDoWindows1252",
            [] { return autorizadoDaAmostra().replace(u"TANCA"_s, u"&#x422;ANCA"_s); }, "U+0422"}),
    [](const ::testing::TestParamInfo<CasoDeCancelamentoRuim>& info) {
        return std::string(info.param.nome);
    });

TEST_F(CancelaCupom, DriverThatWasNeverPreparedFailsWithThePrefix)
{
    // Built on the shared data module but never prepared; its failure still carries the
    // cancellation prefix.
    TdmSAT novo(*modDados);
    EXPECT_EQ(falhaDe([&] { novo.doCancelaCupom(autorizadoDaAmostra()); }),
              kPrefixo + u"SAT não foi inicializado corretamente"_s);
}
