#include "ComBanco.h"
#include "common/Erro.h"
#include "config/HelperIni.h"

#include <functional>

namespace
{

struct CasoErro {
    const char* nome;
    std::function<void(Tdm&)> operacao;
    QString prefixo;
};

void PrintTo(const CasoErro& caso, std::ostream* saida)
{
    *saida << caso.nome;
}

const QString kFila = QStringLiteral("[ERRO AO CONSULTAR FILA]: ");
const QString kIncrementar = QStringLiteral("[ERRO AO INCREMENTAR TENTATIVAS]: ");

const std::vector<CasoErro>& operacoes()
{
    static const std::vector<CasoErro> lista = {
        {"carregaFila", [](Tdm& m) { m.doCarregaFila(QStringLiteral("V")); }, kFila},
        {"carregaAparelhos", [](Tdm& m) { m.doCarregaAparelhos(); }, kFila},
        {"carregaAparelhoEspecifico",
         [](Tdm& m) { m.doCarregaAparelhoEspecifico(QStringLiteral("1")); }, kFila},
        {"incrementaTentativas", [](Tdm& m) { m.doIncrementaTentativas(1); }, kIncrementar},
        {"incrementaAutorizacoes", [](Tdm& m) { m.doIncrementaAutorizacoes(QStringLiteral("1")); },
         kIncrementar},
        {"retornaTentativas", [](Tdm& m) { m.doRetornaTentativas(1); },
         QStringLiteral("[ERRO AO CONSULTAR TENTATIVAS]: ")},
        {"atualizaDadosCupom",
         [](Tdm& m) {
             m.doAtualizaDadosCupom(1, 1, 1, 1, 6000, QStringLiteral("c"), QStringLiteral("x"),
                                    QStringLiteral("m"));
         },
         QStringLiteral("[ERRO AO ATUALIZAR DADOS CUPOM]: ")},
        {"atualizaMensagem", [](Tdm& m) { m.doAtualizaMensagem(1, QStringLiteral("m")); },
         QStringLiteral("[ERRO AO ATUALIZAR MENSAGEM CUPOM]: ")},
        {"atualizaStatus",
         [](Tdm& m) {
             m.doAtualizaStatusCupomProcessamento(1, QStringLiteral("P"), QStringLiteral("F"));
         },
         QStringLiteral("[ERRO AO ATUALIZAR STATUS PROCESSAMENTO]: ")},
    };
    return lista;
}

class ErrosTest : public ComBanco, public ::testing::WithParamInterface<CasoErro>
{
};

// The message is the prefix, a line break, then the driver's own text.
void esperaPrefixo(const CasoErro& caso, Tdm& modulo, const QString& trecho)
{
    try {
        caso.operacao(modulo);
        FAIL() << caso.nome << " succeeded";
    } catch (const EVorantis& e) {
        const QString esperado = caso.prefixo + QStringLiteral("\r\n");
        EXPECT_TRUE(e.mensagem().startsWith(esperado)) << e.what();
        EXPECT_FALSE(e.mensagem().mid(esperado.size()).startsWith(QStringLiteral("["))) << e.what();
        EXPECT_TRUE(e.mensagem().contains(trecho, Qt::CaseInsensitive)) << e.what();
    }
}

TEST_P(ErrosTest, TabelaInexistenteDaOPrefixoDaOperacao)
{
    banco.executa(QStringLiteral("DROP TABLE TB_CUPOM"));
    banco.executa(QStringLiteral("DROP TABLE TB_APARELHO_SAT"));
    esperaPrefixo(GetParam(), modulo, QStringLiteral("Table unknown"));
    EXPECT_NO_THROW(modulo.doResetQuery());
}

TEST_P(ErrosTest, BancoInexistenteDaOPrefixoDaOperacao)
{
    THelperIni::doGravaString(ChavesIni::kSecaoConexao, ChavesIni::kDatabase,
                              diretorio.arquivo(QStringLiteral("SUMIU.FDB")));
    esperaPrefixo(GetParam(), modulo, QStringLiteral("SUMIU.FDB"));
}

INSTANTIATE_TEST_SUITE_P(Operacoes, ErrosTest, ::testing::ValuesIn(operacoes()),
                         [](const auto& info) { return std::string(info.param.nome); });

} // namespace
