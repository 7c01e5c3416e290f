/*
 * Uses the project's firebird-server script to stop, start and restart the database server,
 * checking the module across outages. While the server is stopped, each listed operation must fail
 * with its own prefix and a network or connection message, and the same module must work again
 * once the server is started. A restart must keep the loaded queue's current row, and creating the
 * module with the server down must leave the connection closed until a later call connects. The
 * fixture's destructor issues "start" after each test.
 */
#include "ComBanco.h"
#include "common/Erro.h"
#include "data/Letras.h"
#include "data/ResultadoCupom.h"

#include <QProcess>

namespace
{

void servidor(const char* acao)
{
    // QProcess::execute waits for the script to finish and returns its exit code.
    const int codigo =
        QProcess::execute(QStringLiteral(VORANTIS_SOURCE_DIR "/scripts/firebird-server"),
                          {QString::fromLatin1(acao)});
    // A failed ASSERT here returns only from this helper, so the calling test carries on after a
    // failed start or stop.
    ASSERT_EQ(codigo, 0) << "firebird-server " << acao;
}

// Leaves the server running whatever the test did.
class ServidorTest : public ComBanco
{
protected:
    // This destructor also runs after tests that already restarted the server, so "start" may be
    // issued while the server is running.
    ~ServidorTest() override { servidor("start"); }
};

// Same shape as the error cases: a name, a call and its expected prefix.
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
    // A coupon is inserted and the queue is loaded while the server is up, so the module holds an
    // open connection when the server stops.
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
    // After "start", the same module must reconnect on its own. TENTATIVAS equal to 1 shows that
    // exactly one increment reached this coupon.
    EXPECT_TRUE(modulo.doMudaCupomEmEspera(id, maisUmaTentativa));
    EXPECT_EQ(banco.cupom(id).value(QStringLiteral("TENTATIVAS")).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Operacoes, ServidorParadoTest,
    ::testing::Values(
        CasoParado{"carregaFila", [](Tdm& m) { m.doCarregaFila(QStringLiteral("V")); },
                   QStringLiteral("[ERRO AO CONSULTAR FILA]: ")},
        CasoParado{"carregaAparelhos", [](Tdm& m) { m.doCarregaAparelhos(); },
                   QStringLiteral("[ERRO AO CONSULTAR FILA]: ")},
        CasoParado{"mudaCupomEmEspera",
                   [](Tdm& m) { m.doMudaCupomEmEspera(1, ComBanco::maisUmaTentativa); },
                   QStringLiteral("[ERRO AO INCREMENTAR TENTATIVAS]: ")},
        CasoParado{
            "reservaCupom",
            [](Tdm& m) { m.fila.reserva(1, QStringLiteral("V"), QStringLiteral("900004019"), 1); },
            QStringLiteral("[ERRO AO RESERVAR CUPOM]: ")},
        CasoParado{"finalizaCupomComErro",
                   [](Tdm& m) { m.fila.finalizaComErro(1, 1, QStringLiteral("E"), true); },
                   QStringLiteral("[ERRO AO ATUALIZAR STATUS PROCESSAMENTO]: ")}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(ServidorTest, ReconectaDepoisQueOServidorReiniciaSemPerderAPercorrida)
{
    const qint32 primeiro = banco.insereCupom();
    const qint32 segundo = banco.insereCupom();
    modulo.doCarregaFila(Letras::kVenda);
    ASSERT_EQ(modulo.qryCupom.RecordCount(), 2);
    // The row order is not fixed, so the test records whichever ID the cursor is on.
    const qint32 atual = modulo.qryCupom.FieldByName(QStringLiteral("ID")).AsInteger();

    servidor("restart");

    // The first call after the restart must reconnect and still leave qryCupom on the same row.
    // Next then reaches the other coupon.
    EXPECT_TRUE(modulo.doMudaCupomEmEspera(primeiro, maisUmaTentativa));
    EXPECT_TRUE(modulo.conexao.Connected());
    EXPECT_EQ(banco.cupom(primeiro).value(QStringLiteral("TENTATIVAS")).toInt(), 1);
    EXPECT_EQ(modulo.qryCupom.FieldByName(QStringLiteral("ID")).AsInteger(), atual);
    modulo.qryCupom.Next();
    EXPECT_EQ(modulo.qryCupom.FieldByName(QStringLiteral("ID")).AsInteger(),
              atual == primeiro ? segundo : primeiro);

    // After a second restart, the second coupon is reserved and finalised. Reloading the queue
    // must then list only the first coupon.
    servidor("restart");
    ASSERT_TRUE(modulo.fila.reserva(segundo, Letras::kVenda, QStringLiteral("900004019"), 1));
    TResultadoCupom autorizacao;
    autorizacao.numero = 1;
    autorizacao.retorno = 6000;
    modulo.fila.finaliza(segundo, 1, autorizacao, true);
    modulo.doCarregaFila(Letras::kVenda);
    EXPECT_EQ(coluna(modulo.qryCupom, QStringLiteral("ID")),
              QStringList{QString::number(primeiro)});
}

TEST_F(ServidorTest, ServidorParadoNaCriacaoDeixaAConexaoFechadaAteOServidorVoltar)
{
    servidor("stop");
    // Creation must throw while the server is down and leave the connection closed. A later load
    // connects once the server is back.
    EXPECT_THROW(modulo.DataModuleCreate(), EVorantis);
    EXPECT_FALSE(modulo.conexao.Connected());
    servidor("start");
    modulo.doCarregaAparelhos();
    EXPECT_TRUE(modulo.conexao.Connected());
}

} // namespace
