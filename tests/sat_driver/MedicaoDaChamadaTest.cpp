// What the process's figures learn of each library call the driver makes: the device, the
// function, how the call ended, when and for how long, and that it is in progress meanwhile.
#include "sat/driver/MedicaoDaChamada.h"

#include "AmbienteDriver.h"
#include "common/MetricasDoMonitor.h"
#include "sat/driver/BibliotecaSat.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace
{

// Each test counts under a serial of its own: the figures are the process's.
class ChamadasMedidas : public DriverComRoteiro
{
protected:
    // The figures are shared by the whole process. Naming the serial after the running test keeps
    // counts made by other tests in the same run out of this one.
    ChamadasMedidas()
    {
        const auto* teste = ::testing::UnitTest::GetInstance()->current_test_info();
        m_driver.Aparelho = u"medida-"_s + QString::fromLatin1(teste->name());
    }

    // Reads a fresh snapshot each time. The answer is 0 when the device or the function has not
    // been recorded yet. The outcome enum is the index into the counts.
    quint64 vezes(const QString& aFuncao, TDesfechoDaChamada aDesfecho) const
    {
        const auto aparelhos = TMetricasDoMonitor::doProcesso().retrato().aparelhos;
        const auto aparelho = aparelhos.find(m_driver.Aparelho);
        if (aparelho == aparelhos.end())
            return 0;
        const auto funcao = aparelho->second.funcoes.find(aFuncao);
        if (funcao == aparelho->second.funcoes.end())
            return 0;
        return funcao->second.vezes[static_cast<std::size_t>(aDesfecho)];
    }

    // A device that has not been recorded yet yields a default-built state.
    TEstadoDoAparelho estado() const
    {
        const auto estados = TMetricasDoMonitor::doProcesso().estadosDosAparelhos();
        const auto it = estados.find(m_driver.Aparelho);
        return it == estados.end() ? TEstadoDoAparelho() : it->second;
    }
};

TEST_F(ChamadasMedidas, EachCallCountsUnderItsFunctionWithTheOutcomeOfTheDevicesAnswer)
{
    m_driver.Inicializar();
    m_driver.CFe().LoadFromXml("<CFe/>");
    m_roteiro.enfileira("{sessao}|08000|SAT em operação||");
    // The scripted answers give one success, one busy answer counted as an error, one refused sale
    // counted as an error, and then the session case.
    m_driver.ConsultarSAT();
    m_roteiro.enfileira("{sessao}|08098|SAT em processamento. Tente novamente.||");
    m_driver.ConsultarSAT();
    m_roteiro.enfileira("{sessao}|06010|1999|Rejeição|||");
    m_driver.EnviarDadosVenda();
    // An answer of another session: the driver asks for its own, a call of its own.
    m_driver.ReservaSessao({1});
    m_roteiro.enfileira("1|08000|SAT em operação||");
    m_driver.ConsultarSAT();

    // Two Ok results are expected: the first and the last ConsultarSAT. The busy 08098 answer is
    // the single Erro.
    EXPECT_EQ(vezes(u"ConsultarSAT"_s, TDesfechoDaChamada::Ok), 2u);
    EXPECT_EQ(vezes(u"ConsultarSAT"_s, TDesfechoDaChamada::Erro), 1u);
    EXPECT_EQ(vezes(u"EnviarDadosVenda"_s, TDesfechoDaChamada::Erro), 1u);
    EXPECT_EQ(vezes(u"EnviarDadosVenda"_s, TDesfechoDaChamada::Ok), 0u);
    EXPECT_EQ(vezes(u"ConsultarNumeroSessao"_s, TDesfechoDaChamada::Ok), 1u);
    // Five library calls are expected: three ConsultarSAT, one EnviarDadosVenda and one
    // ConsultarNumeroSessao. This matches the total of the counts checked above.
    ASSERT_EQ(m_roteiro.chamadas().size(), 5);

    const TEstadoDoAparelho depois = estado();
    EXPECT_FALSE(depois.ocupado);
    ASSERT_TRUE(depois.ultimaChamada);
    // The session query ran after the final ConsultarSAT, so it is the last call recorded.
    EXPECT_EQ(depois.ultimaChamada->funcao, u"ConsultarNumeroSessao"_s);
    EXPECT_EQ(depois.ultimaChamada->desfecho, TDesfechoDaChamada::Ok);
    // The driver's clock is stopped for the test: the call is dated by it.
    EXPECT_EQ(depois.ultimaChamada->quandoMs, kMomento.toMSecsSinceEpoch());
    // Only the sign of the duration is checked, because the time measured for a call is not
    // stopped.
    EXPECT_GE(depois.ultimaChamada->duracaoNs, 0);
}

TEST_F(ChamadasMedidas, ADeviceIsBusyWhileItsCallRunsAndAFailedCallIsAnError)
{
    m_driver.Inicializar();
    m_driver.CFe().LoadFromXml("<CFe/>");
    bool ocupadoNaChamada = false;
    // The activation-code callback runs while the call is in progress. This lets the test look at
    // the device state from inside the call.
    m_driver.OnGetcodigoDeAtivacao = [&](QByteArray& aChave) {
        aChave = "12345678";
        ocupadoNaChamada = estado().ocupado;
    };
    m_driver.EnviarDadosVenda();
    EXPECT_TRUE(ocupadoNaChamada);
    EXPECT_FALSE(estado().ocupado);
    EXPECT_EQ(vezes(u"EnviarDadosVenda"_s, TDesfechoDaChamada::Ok), 1u);

    m_driver.OnGetcodigoDeAtivacao = [](QByteArray&) {
        throw EVorantis(u"código indisponível"_s);
    };
    // The call fails through an exception thrown by the callback. It must still clear the busy
    // flag and be counted as Erro under its own function.
    EXPECT_THROW(m_driver.ConsultarStatusOperacional(), EVorantis);
    EXPECT_FALSE(estado().ocupado);
    EXPECT_EQ(vezes(u"ConsultarStatusOperacional"_s, TDesfechoDaChamada::Erro), 1u);
    ASSERT_TRUE(estado().ultimaChamada);
    EXPECT_EQ(estado().ultimaChamada->funcao, u"ConsultarStatusOperacional"_s);
    EXPECT_EQ(estado().ultimaChamada->desfecho, TDesfechoDaChamada::Erro);
}

TEST(DesfechoDaChamada, TheAnswersCodeTellsSuccessFromAnError)
{
    struct Caso {
        const char* resposta;
        TDesfechoDaChamada desfecho;
    };
    // The table expects 06000, 08000, 19000 and 04006 to count as Ok. A code only counts when it
    // is the second field: "06000" on its own has no session before it and is an Erro, as are
    // empty, non-numeric and zero codes.
    const Caso casos[] = {{"123|06000|0000|Emitido com sucesso|||", TDesfechoDaChamada::Ok},
                          {"123|08000", TDesfechoDaChamada::Ok},
                          {"123|19000|", TDesfechoDaChamada::Ok},
                          {"123|04006|CSR gerado", TDesfechoDaChamada::Ok},
                          {"123|06010|1999|Rejeição", TDesfechoDaChamada::Erro},
                          {"123|11003|Sessão não existe", TDesfechoDaChamada::Erro},
                          {"123|08098|Tente novamente", TDesfechoDaChamada::Erro},
                          {"123|6000x|", TDesfechoDaChamada::Erro},
                          {"123||", TDesfechoDaChamada::Erro},
                          {"123|00000|", TDesfechoDaChamada::Erro},
                          {"06000", TDesfechoDaChamada::Erro},
                          {"", TDesfechoDaChamada::Erro}};
    for (const Caso& caso : casos)
        EXPECT_EQ(TMedicaoDaChamada::desfechoDaResposta(caso.resposta), caso.desfecho)
            << caso.resposta;
}

TEST(DesfechoDaChamada, AHostsTimeOutAndItsCrashAreToldApartFromOtherFailures)
{
    // Wraps any exception in an exception_ptr, the form desfechoDaFalha takes.
    const auto de = [](auto aFalha) {
        return TMedicaoDaChamada::desfechoDaFalha(std::make_exception_ptr(aFalha));
    };
    EXPECT_EQ(de(EAparelhoSemResposta(u"não respondeu"_s)), TDesfechoDaChamada::TempoEsgotado);
    EXPECT_EQ(de(EAparelhoQuebrado(u"terminou"_s)), TDesfechoDaChamada::Queda);
    EXPECT_EQ(de(ESatErro(u"recusou o pedido"_s)), TDesfechoDaChamada::Erro);
    EXPECT_EQ(de(FalhaBibliotecaSat(FalhaBibliotecaSat::Tipo::FuncaoNaoCarregada, "ExtrairLogs",
                                    "function not bound")),
              TDesfechoDaChamada::Erro);
    // Any failure that is neither a timeout nor a crash, even one unrelated to the device, counts
    // as Erro.
    EXPECT_EQ(de(std::bad_alloc()), TDesfechoDaChamada::Erro);
}

} // namespace
