#include "ServicoHttp.h"
#include "config/HelperIni.h"
#include "support/UsuarioDoBanco.h"

using namespace Qt::StringLiterals;

namespace
{

struct Caso {
    const char* nome;
    // Empty: the default of the settings.
    QString papelDeLeitura;
    int statusDaLeitura;
};

void PrintTo(const Caso& aCaso, std::ostream* aSaida)
{
    *aSaida << aCaso.nome;
}

// The service as an installation runs it: a user of its own given both roles by
// scripts/grant-database, never the server's administrator, whom no right is ever refused.
class PapeisHttp : public ServicoHttp, public ::testing::WithParamInterface<Caso>
{
protected:
    void SetUp() override
    {
        ServicoHttp::SetUp();
        usuario = std::make_unique<UsuarioDoBanco>(banco.caminho());
        concedePapeis(banco.caminho(),
                      {u"--servico"_s, usuario->nome(), u"--pdv"_s, usuario->nome()});
        THelperIni::doGravaString(u"CONEXAO"_s, u"USUARIO"_s, usuario->nome());
        THelperIni::doGravaString(u"CONEXAO"_s, u"SENHA"_s, usuario->senha());
        THelperIni::doGravaString(u"CONEXAO"_s, u"PAPEL"_s, u"VORANTIS_SERVICO"_s);
        if (!GetParam().papelDeLeitura.isEmpty())
            THelperIni::doGravaString(u"HTTP"_s, u"PAPEL_LEITURA"_s, GetParam().papelDeLeitura);
        banco.executa(u"INSERT INTO TB_APARELHO_SAT (NUMERO_SERIE, STATUS) VALUES "
                      "('900000001', 'I')"_s);
        inicia();
    }

    // The service's attachments go before the user they are made under.
    void TearDown() override
    {
        servico.reset();
        usuario.reset();
    }

    std::unique_ptr<UsuarioDoBanco> usuario;
};

TEST_P(PapeisHttp, ThePoolIsReadUnderTheMonitorsRoleAndSalesAreQueuedUnderThePointOfSales)
{
    for (const QByteArray& caminho : {"/v1/aparelhos"_ba, "/v1/fila"_ba, "/metrics"_ba}) {
        SCOPED_TRACE(caminho.toStdString());
        const RespostaHttp resposta = cliente->pede("GET", caminho, comToken(kTokenLeitura));
        EXPECT_EQ(resposta.status, GetParam().statusDaLeitura) << resposta.corpo.toStdString();
        if (resposta.status != 200) {
            EXPECT_TRUE(resposta.corpo.contains("no permission")) << resposta.corpo.toStdString();
        }
    }
    const RespostaHttp lista = cliente->pede("GET", "/v1/aparelhos", comToken(kTokenLeitura));
    if (GetParam().statusDaLeitura == 200) {
        EXPECT_TRUE(lista.corpo.contains("900000001")) << lista.corpo.toStdString();
    }

    const RespostaHttp venda = cliente->pede("POST", "/v1/vendas?caixa=1&venda=1",
                                             comToken(kTokenPdv), vendaDeAmostra().toUtf8());
    EXPECT_EQ(venda.status, 201) << venda.corpo.toStdString();
    EXPECT_EQ(linhasDeCupom(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, PapeisHttp,
    ::testing::Values(Caso{"DefaultReadingRole", {}, 200},
                      Caso{"MonitorsRoleNamed", u"VORANTIS_SERVICO"_s, 200},
                      // The control: the point of sale's role cannot read the pool's tables.
                      Caso{"PointOfSalesRoleForReading", u"VORANTIS_PDV"_s, 503}),
    [](const ::testing::TestParamInfo<Caso>& aInfo) { return std::string(aInfo.param.nome); });

} // namespace
