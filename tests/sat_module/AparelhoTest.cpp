/*
 * Tests the SAT module's device probe and its end-to-end test sale against an emulated device.
 * AparelhoPreparado prepares the driver with doConfiguraSAT before each test. The plain
 * ModuloComAparelho fixture leaves it unprepared, which is what the never-prepared test relies on.
 * Results are judged by the return code, the calls the emulator recorded, the files written under
 * ENVIADO and VENDA, and the driver log. The test sale is checked field by field for two regimes.
 */
#include "AmbienteModulo.h"
#include "EstruturaCFe.h"
#include "sat/cfe/CFe.h"

using namespace Qt::StringLiterals;

namespace
{

// Failure messages begin with the prefix of the operation that raised them, and the tests compare
// the whole text.
const QString kPrefixoVerificacao = u"[VERIFICAÇÃO APARELHO SAT]: \r\n"_s;
const QString kPrefixoTeste = u"[ERRO TESTE FIM A FIM]: \r\n"_s;

} // namespace

class AparelhoPreparado : public ModuloComAparelho
{
protected:
    void SetUp() override { modSat->doConfiguraSAT(kSerie); }

    // The plain function pointer accepts only captureless lambdas; the change reaches the emulator
    // only through altera, after a read-modify-write of its whole configuration.
    void alteraEmulador(void (*aMudanca)(ConfiguracaoEmulador&))
    {
        ConfiguracaoEmulador c = aparelho.configuracao();
        aMudanca(c);
        aparelho.altera(c);
    }
};

TEST_F(AparelhoPreparado, FreeDeviceAnswers8000)
{
    EXPECT_TRUE(modSat->doAparelhoEstaLivre());
    EXPECT_EQ(modSat->Retorno(), 8000);
    EXPECT_EQ(chamadasAoAparelho(u"ConsultarSAT"_s).size(), 1);
}

TEST_F(AparelhoPreparado, AnyOtherAnswerIsNotFreeWithoutFailure)
{
    // A busy device answers with another code; the probe returns false and keeps that code without
    // throwing.
    alteraEmulador([](ConfiguracaoEmulador& c) { c.ocupado = true; });
    bool livre = true;
    EXPECT_NO_THROW(livre = modSat->doAparelhoEstaLivre());
    EXPECT_FALSE(livre);
    EXPECT_EQ(modSat->Retorno(), 8098);

    // ocupado is cleared first so the garbage answer alone decides; an answer that cannot be split
    // leaves Retorno at 0.
    alteraEmulador([](ConfiguracaoEmulador& c) {
        c.ocupado = false;
        c.respostaLixo = true;
    });
    EXPECT_NO_THROW(livre = modSat->doAparelhoEstaLivre());
    EXPECT_FALSE(livre);
    EXPECT_EQ(modSat->Retorno(), 0);
}

TEST_F(AparelhoPreparado, ProbeWhileACommandIsInFlightFailsWithItsPrefix)
{
    // The activation code is asked for inside the sale's framing: a probe from there finds the
    // driver waiting for the sale's answer.
    QString falha;
    // It stays -1 if the hook never runs, which makes the expected message differ.
    int sessaoDaVenda = -1;
    // The hook runs while the sale's command is pending: it probes, then still hands over the code
    // through the module's own handler so the sale completes.
    modSat->satDriver.OnGetcodigoDeAtivacao = [&](QByteArray& Chave) {
        sessaoDaVenda = modSat->satDriver.numeroSessao();
        falha = falhaDe([&] { modSat->doAparelhoEstaLivre(); });
        modSat->satDriverGetcodigoDeAtivacao(Chave);
    };
    modSat->doAutorizaCupom(QString::fromUtf8(amostra(u"cfe.xml"_s)));

    EXPECT_EQ(falha, kPrefixoVerificacao +
                         u"SAT ocupado!\r\nAguardando resposta da sessão %1"_s.arg(sessaoDaVenda));
    EXPECT_EQ(modSat->Retorno(), 6000) << "the sale in flight was not disturbed";
    // The probe fails before reaching the device, so no ConsultarSAT is recorded.
    EXPECT_EQ(chamadasAoAparelho(u"ConsultarSAT"_s), QStringList());
}

TEST_F(ModuloComAparelho, ProbeAndTestOnADriverNeverPreparedFailWithTheirPrefixes)
{
    EXPECT_EQ(falhaDe([&] { modSat->doAparelhoEstaLivre(); }),
              kPrefixoVerificacao + u"SAT não foi inicializado corretamente"_s);
    EXPECT_EQ(falhaDe([&] { modSat->doTesteFimAFim(); }),
              kPrefixoTeste + u"SAT não foi inicializado corretamente"_s);
}

struct CasoDeVendaDeTeste {
    // Value written as regimeTributario in the test configuration; its first character also picks
    // the case name.
    const char* regime;
    // Extra path/value pairs checked under infCFe for this regime, with "<ausente>" for elements
    // the regime must leave out.
    std::vector<std::pair<const char*, const char*>> impostos;
};

class VendaDeTesteNoRegime : public ModuloComAparelho,
                             public ::testing::WithParamInterface<CasoDeVendaDeTeste>
{
};

TEST_P(VendaDeTesteNoRegime, IsAuthorisedWithTheFixedValues)
{
    ConfiguracaoDeTeste c;
    c.regimeTributario = QString::fromLatin1(GetParam().regime);
    // The configuration is saved before doConfiguraSAT so that the prepared driver sees the
    // regime.
    c.grava();
    modSat->doConfiguraSAT(kSerie);

    EXPECT_TRUE(modSat->doTesteFimAFim());
    EXPECT_EQ(modSat->Retorno(), 9000);

    const std::optional<NoCFe> raiz =
        leDocumento(conteudoDoArquivo(arquivoUnico(u"ENVIADO"_s, u"-teste-env.xml"_s)));
    ASSERT_TRUE(raiz.has_value());
    EXPECT_EQ(EstruturaCFe::confereVenda(*raiz), QStringList());
    const NoCFe* infCFe = raiz->filho(u"infCFe"_s);
    ASSERT_NE(infCFe, nullptr);
    std::vector<std::pair<const char*, const char*>> esperados = {
        {"ide/CNPJ", "16716114000172"},
        {"ide/signAC", "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT"},
        {"ide/numeroCaixa", "001"},
        {"emit/CNPJ", "08723218000186"},
        {"emit/IE", "149626224113"},
        {"emit/indRatISSQN", "N"},
        {"dest/CNPJ", "05481336000137"},
        {"dest/xNome", "CONTADOR - CUPOM DE TESTE, NAO ESCRITURAR"},
        {"entrega/xLgr", "logradouro"},
        {"entrega/nro", "112233"},
        {"entrega/xCpl", "complemento"},
        {"entrega/xBairro", "bairro"},
        {"entrega/xMun", "municipio"},
        {"entrega/UF", "RJ"},
        {"det/prod/cProd", "TESTE001"},
        {"det/prod/cEAN", "6291041500213"},
        {"det/prod/xProd", "CONTADOR ESSE E UM CUPOM DE TESTE 001"},
        {"det/prod/NCM", "99"},
        {"det/prod/CFOP", "5001"},
        {"det/prod/uCom", "UN"},
        {"det/prod/qCom", "1.0000"},
        {"det/prod/vUnCom", "654.32"},
        {"det/prod/indRegra", "A"},
        {"det/prod/vDesc", "<ausente>"},
        {"det/prod/vOutro", "<ausente>"},
        {"det/imposto/vItem12741", "78.52"},
        {"det/infAdProd", "Informacoes adicionais - ISSO E UM CUPOM DE TESTE, NAO ESCRITURAR"},
        {"total/vCFeLei12741", "78.52"},
        {"total/DescAcrEntr", "<ausente>"},
        {"pgto/MP/cMP", "01"},
        {"pgto/MP/vMP", "2000.00"},
        {"infAdic/infCpl", "CONTADOR ISSO E UM CUPOM DE TESTE, NAO ESCRITURAR"},
    };
    // The regime's pairs join the shared expectations so that one loop checks both.
    esperados.insert(esperados.end(), GetParam().impostos.begin(), GetParam().impostos.end());
    for (const auto& [caminho, valor] : esperados)
        EXPECT_EQ(infCFe->valor(QString::fromLatin1(caminho)), QString::fromLatin1(valor))
            << caminho;
    EXPECT_EQ(infCFe->em(u"det"_s)->atributos.value(u"nItem"_s), u"1"_s);
    // Exactly one det element is sent.
    EXPECT_EQ(std::count_if(infCFe->filhos.begin(), infCFe->filhos.end(),
                            [](const NoCFe& f) { return f.nome == u"det"; }),
              1);

    // The device's document replaces the test sale in the model and is kept under VENDA.
    EXPECT_EQ(modSat->CFe().Chave().size(), 44);
    // The serial number comes from the device's document, which replaced the test sale in the
    // model.
    EXPECT_EQ(modSat->CFe().ide.nserieSAT, 900004019);
    const QByteArray devolvido = conteudoDoArquivo(
        arquivoUnico(u"VENDA"_s, u"AD"_s + modSat->CFe().Chave() + u"-teste.xml"_s));
    EXPECT_EQ(devolvido, modSat->CFe().XmlText());
    const QStringList log = logDoDriver();
    // Each of the sent and the received documents is logged exactly once.
    EXPECT_EQ(log.filter(u"  Gravando XML TesteFimAFim enviado: "_s).size(), 1);
    EXPECT_EQ(log.filter(u"  Gravando XML TesteFimAFim recebido: "_s).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Regimes, VendaDeTesteNoRegime,
    ::testing::Values(CasoDeVendaDeTeste{"0",
                                         {{"det/imposto/ICMS/ICMSSN102/Orig", "0"},
                                          {"det/imposto/ICMS/ICMSSN102/CSOSN", "102"},
                                          {"det/imposto/ICMS/ICMS00", "<ausente>"},
                                          {"det/imposto/PIS/PISSN/CST", "49"},
                                          {"det/imposto/COFINS/COFINSSN/CST", "49"}}},
                      CasoDeVendaDeTeste{"3",
                                         {{"det/imposto/ICMS/ICMS00/Orig", "0"},
                                          {"det/imposto/ICMS/ICMS00/CST", "00"},
                                          {"det/imposto/ICMS/ICMS00/pICMS", "12.00"},
                                          {"det/imposto/ICMS/ICMSSN102", "<ausente>"},
                                          {"det/imposto/PIS/PISAliq/CST", "01"},
                                          {"det/imposto/PIS/PISAliq/vBC", "654.32"},
                                          {"det/imposto/PIS/PISAliq/pPIS", "0.0600"},
                                          {"det/imposto/COFINS/COFINSAliq/CST", "01"},
                                          {"det/imposto/COFINS/COFINSAliq/vBC", "654.32"},
                                          {"det/imposto/COFINS/COFINSAliq/pCOFINS", "0.0400"}}}),
    [](const ::testing::TestParamInfo<CasoDeVendaDeTeste>& info) {
        // Regime "0" names the SimplesNacional case and any other first character RegimeNormal.
        return std::string(info.param.regime[0] == '0' ? "SimplesNacional" : "RegimeNormal");
    });

TEST_F(AparelhoPreparado, TestAnsweredWithAnotherCodeIsFalseWithoutFailure)
{
    // Without the AC signature the device answers the test with another code; the call returns
    // false and does not throw.
    alteraEmulador([](ConfiguracaoEmulador& c) { c.assinaturaAC.clear(); });
    bool aprovado = true;
    EXPECT_NO_THROW(aprovado = modSat->doTesteFimAFim());
    EXPECT_FALSE(aprovado);
    EXPECT_EQ(modSat->Retorno(), 9099);
    // A test that is not approved keeps nothing under VENDA.
    EXPECT_EQ(arquivosSob(base.arquivo(u"VENDA"_s)), QStringList());
    // The model still holds the test sale.
    ASSERT_EQ(modSat->CFe().Det.size(), 1u);
    EXPECT_EQ(modSat->CFe().Det.front().prod.cProd, u"TESTE001"_s);
}
