// Two monitors on one database: while this monitor's pass works from the queue it loaded,
// another monitor claims the row, or claims and ends it. Whatever this pass then writes without
// a claim of its own (the attempts rule, the not-registered device, the count before the probe)
// must leave the other monitor's claim and result as they are.
#include "AmbientePasses.h"
#include "support/OutroMonitor.h"

using namespace Qt::StringLiterals;

namespace
{

const QString kChaveDoOutro = u"35150708723218000186599000040190000071234567"_s;

enum class TPasse { Vendas, Cancelamentos };

struct CasoDeCorrida {
    const char* nome;
    TPasse passe;
    // The cancellation's device: "900000009" is not registered.
    QString aparelhoDoCancelamento;
    // The line of this pass after which the other monitor acts.
    QString linha;
    // Whether the other monitor also ends the row with its device's authorisation.
    bool outroConclui;
};

void PrintTo(const CasoDeCorrida& aCaso, std::ostream* aSaida)
{
    *aSaida << aCaso.nome;
}

class DoisMonitores : public ComAparelhos, public ::testing::WithParamInterface<CasoDeCorrida>
{
protected:
    DoisMonitores() { outro.DataModuleCreate(); }

    // What the other monitor does with the row, through the operations it uses itself.
    void outroMonitorAtua(qint32 aId, const QString& aTipo)
    {
        ASSERT_TRUE(outro.fila.reserva(aId, aTipo, u"900000002"_s, 111));
        if (!GetParam().outroConclui)
            return;
        TResultadoCupom resultado;
        resultado.numero = 7;
        resultado.serie = 900000002;
        resultado.sessao = 111;
        resultado.retorno = aTipo == u"V"_s ? 6000 : 7000;
        resultado.chave = kChaveDoOutro;
        resultado.xml = u"<CFe/>"_s;
        resultado.mensagem = u"Emitido com sucesso"_s;
        outro.fila.finaliza(aId, 111, resultado, true);
    }

    Tdm outro{OutroMonitor::identidade(u"outro"_s)};
};

TEST_P(DoisMonitores, WhatThisPassWritesWithoutAClaimLeavesTheOthersRowAsItIs)
{
    const CasoDeCorrida caso = GetParam();
    DispositivoEmulado& aparelho = registraAparelho(u"900000001"_s);
    qint32 id = 0;
    QString tipo = u"V"_s;
    if (caso.passe == TPasse::Vendas) {
        // A count of 2: the attempts rule would give the sale up on this pass.
        id = insereVenda(u"501"_s, 2);
        ConfiguracaoEmulador ocupado = aparelho.configuracao();
        ocupado.ocupado = true;
        aparelho.altera(ocupado);
    } else {
        tipo = u"C"_s;
        const QString venda = autorizaDireto(u"900000001"_s);
        id = insereCancelamento(u"501"_s, venda, caso.aparelhoDoCancelamento.toLongLong(), 1);
        ConfiguracaoEmulador ocupado = aparelho.configuracao();
        ocupado.ocupado = true;
        aparelho.altera(ocupado);
    }
    QVariantMap comoOOutroDeixou;
    log.aoEscrever([&](const QString& aTexto) {
        if (aTexto != caso.linha || !comoOOutroDeixou.isEmpty())
            return;
        outroMonitorAtua(id, tipo);
        comoOOutroDeixou = cupom(id);
    });

    if (caso.passe == TPasse::Vendas)
        processaVendas();
    else
        processaCancelamentos();

    ASSERT_FALSE(comoOOutroDeixou.isEmpty()) << log.linhas().join(u'\n').toStdString();
    EXPECT_EQ(cupom(id), comoOOutroDeixou) << log.linhas().join(u'\n').toStdString();
    EXPECT_EQ(emAndamento().size(), caso.outroConclui ? 0 : 1);
    if (caso.outroConclui) {
        EXPECT_EQ(cupom(id).value(u"CHAVE"_s), kChaveDoOutro);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, DoisMonitores,
    ::testing::Values(CasoDeCorrida{"SaleClaimedBeforeTheAttemptsRule",
                                    TPasse::Vendas,
                                    {},
                                    u"Acumulando tentativas ..."_s,
                                    false},
                      CasoDeCorrida{"SaleAuthorisedBeforeTheAttemptsRule",
                                    TPasse::Vendas,
                                    {},
                                    u"Acumulando tentativas ..."_s,
                                    true},
                      CasoDeCorrida{"UnregisteredCancellationClaimed", TPasse::Cancelamentos,
                                    u"900000009"_s, u"Acumulando tentativas ..."_s, false},
                      CasoDeCorrida{"UnregisteredCancellationCarriedOut", TPasse::Cancelamentos,
                                    u"900000009"_s, u"Acumulando tentativas ..."_s, true},
                      CasoDeCorrida{"CancellationClaimedBeforeTheCountAndTheProbe",
                                    TPasse::Cancelamentos, u"900000001"_s,
                                    u"Carregando Aparelhos SAT ..."_s, false},
                      CasoDeCorrida{"CancellationCarriedOutBeforeTheCountAndTheProbe",
                                    TPasse::Cancelamentos, u"900000001"_s,
                                    u"Carregando Aparelhos SAT ..."_s, true}),
    [](const ::testing::TestParamInfo<CasoDeCorrida>& aInfo) { return aInfo.param.nome; });

} // namespace
