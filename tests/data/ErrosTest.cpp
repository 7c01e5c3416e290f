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

// A text of 64 KB or more no longer fits the 16-bit length of a text parameter: it must fail like
// any text too long for its column, never leave the statement reading the wrong values.
class TextoLongoTest : public ComBanco
{
};

TEST_F(TextoLongoTest, TextoMaiorQueAColunaFalhaComOPrefixoDaOperacao)
{
    const qint32 id = banco.insereCupom();
    const QVariantMap antes = banco.cupom(id);
    for (const qsizetype tamanho : {61, 32766, 65535, 65536, 65546, 131071}) {
        SCOPED_TRACE(tamanho);
        CasoErro caso{"atualizaDadosCupom",
                      [id, tamanho](Tdm& m) {
                          m.doAtualizaDadosCupom(id, 1, 1, 1, 6000, QString(tamanho, u'9'),
                                                 QStringLiteral("x"), QStringLiteral("m"));
                      },
                      QStringLiteral("[ERRO AO ATUALIZAR DADOS CUPOM]: ")};
        esperaPrefixo(caso, modulo, QStringLiteral("truncation"));
        EXPECT_EQ(banco.cupom(id), antes);
    }
}

TEST_F(TextoLongoTest, ConsultaComTextoLongoFalhaEmVezDeNaoAcharNada)
{
    banco.insereAparelho();
    for (const qsizetype tamanho : {21, 65535, 65545}) {
        SCOPED_TRACE(tamanho);
        CasoErro caso{"carregaAparelhoEspecifico",
                      [tamanho](Tdm& m) { m.doCarregaAparelhoEspecifico(QString(tamanho, u'9')); },
                      QStringLiteral("[ERRO AO CONSULTAR FILA]: ")};
        esperaPrefixo(caso, modulo, QStringLiteral("truncation"));
    }
}

// The server keeps blanks up to the column's length and drops those beyond it.
TEST_F(TextoLongoTest, BrancosAlemDaColunaSaoAparadosComoOServidorFaria)
{
    const qint32 id = banco.insereCupom();
    const QString chave = QString(44, u'7');
    modulo.doAtualizaDadosCupom(id, 1, 1, 1, 6000, chave + QString(70000, u' '),
                                QStringLiteral("x"), QStringLiteral("m"));
    EXPECT_EQ(banco.cupom(id).value(QStringLiteral("CHAVE")).toString(), chave.leftJustified(60));
}

} // namespace
