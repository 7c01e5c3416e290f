#include "ComBanco.h"
#include "common/Erro.h"
#include "data/Letras.h"

#include <QProcess>

namespace
{

void servidor(const char* acao)
{
    const int codigo =
        QProcess::execute(QStringLiteral(VORANTIS_SOURCE_DIR "/scripts/firebird-server"),
                          {QString::fromLatin1(acao)});
    ASSERT_EQ(codigo, 0) << "firebird-server " << acao;
}

// Leaves the server running whatever the test did.
class ServidorTest : public ComBanco
{
protected:
    ~ServidorTest() override { servidor("start"); }
};

struct CasoParado {
    const char* nome;
    std::function<void(Tdm&)> operacao;
    QString prefixo;
};

void PrintTo(const CasoParado& caso, std::ostream* saida)
{
    *saida << caso.nome;
}

class ServidorParadoTest : public ServidorTest, public ::testing::WithParamInterface<CasoParado>
{
};

TEST_P(ServidorParadoTest, OperacaoFalhaComSeuPrefixoEAMensagemDoDriver)
{
    const qint32 id = banco.insereCupom();
    modulo.doCarregaFila(Letras::kVenda);
    servidor("stop");
    try {
        GetParam().operacao(modulo);
        FAIL() << "the operation succeeded with the server stopped";
    } catch (const EVorantis& e) {
        EXPECT_TRUE(e.mensagem().startsWith(GetParam().prefixo + QStringLiteral("\r\n")))
            << e.what();
        EXPECT_TRUE(e.mensagem().contains(QStringLiteral("network"), Qt::CaseInsensitive) ||
                    e.mensagem().contains(QStringLiteral("connection"), Qt::CaseInsensitive))
            << e.what();
    }
    servidor("start");
    modulo.doIncrementaTentativas(id);
    EXPECT_EQ(modulo.doRetornaTentativas(id), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Operacoes, ServidorParadoTest,
    ::testing::Values(CasoParado{"carregaFila",
                                 [](Tdm& m) { m.doCarregaFila(QStringLiteral("V")); },
                                 QStringLiteral("[ERRO AO CONSULTAR FILA]: ")},
                      CasoParado{"carregaAparelhos", [](Tdm& m) { m.doCarregaAparelhos(); },
                                 QStringLiteral("[ERRO AO CONSULTAR FILA]: ")},
                      CasoParado{"incrementaTentativas",
                                 [](Tdm& m) { m.doIncrementaTentativas(1); },
                                 QStringLiteral("[ERRO AO INCREMENTAR TENTATIVAS]: ")},
                      CasoParado{"retornaTentativas", [](Tdm& m) { m.doRetornaTentativas(1); },
                                 QStringLiteral("[ERRO AO CONSULTAR TENTATIVAS]: ")},
                      CasoParado{"atualizaStatus",
                                 [](Tdm& m) {
                                     m.doAtualizaStatusCupomProcessamento(1, QStringLiteral("P"),
                                                                          QStringLiteral("E"));
                                 },
                                 QStringLiteral("[ERRO AO ATUALIZAR STATUS PROCESSAMENTO]: ")}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(ServidorTest, ReconectaDepoisQueOServidorReiniciaSemPerderAPercorrida)
{
    const qint32 primeiro = banco.insereCupom();
    const qint32 segundo = banco.insereCupom();
    modulo.doCarregaFila(Letras::kVenda);
    ASSERT_EQ(modulo.qryCupom.RecordCount(), 2);
    const qint32 atual = modulo.qryCupom.FieldByName(QStringLiteral("ID")).AsInteger();

    servidor("restart");

    modulo.doIncrementaTentativas(primeiro);
    EXPECT_TRUE(modulo.conexao.Connected());
    EXPECT_EQ(banco.cupom(primeiro).value(QStringLiteral("TENTATIVAS")).toInt(), 1);
    EXPECT_EQ(modulo.qryCupom.FieldByName(QStringLiteral("ID")).AsInteger(), atual);
    modulo.qryCupom.Next();
    EXPECT_EQ(modulo.qryCupom.FieldByName(QStringLiteral("ID")).AsInteger(),
              atual == primeiro ? segundo : primeiro);

    servidor("restart");
    modulo.doAtualizaStatusCupomProcessamento(segundo, Letras::kProcessado, Letras::kFinalizado);
    modulo.doCarregaFila(Letras::kVenda);
    EXPECT_EQ(coluna(modulo.qryCupom, QStringLiteral("ID")),
              QStringList{QString::number(primeiro)});
}

TEST_F(ServidorTest, ServidorParadoNaCriacaoDeixaAConexaoFechadaAteOServidorVoltar)
{
    servidor("stop");
    EXPECT_THROW(modulo.DataModuleCreate(), EVorantis);
    EXPECT_FALSE(modulo.conexao.Connected());
    servidor("start");
    modulo.doCarregaAparelhos();
    EXPECT_TRUE(modulo.conexao.Connected());
}

} // namespace
