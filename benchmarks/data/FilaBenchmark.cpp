#include "config/HelperIni.h"
#include "data/Comando.h"
#include "data/DataModule.h"
#include "data/Letras.h"
#include "data/MudancaNaEspera.h"
#include "data/ResultadoCupom.h"
#include "support/Ambiente.h"
#include "support/BancoDeTeste.h"
#include "support/OutroMonitor.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <benchmark/benchmark.h>
#include <memory>

// The queue of a busy shop: a million processed coupons and a hundred waiting sales, in a
// database kept in /var/tmp between runs (filling it takes a while). A kept database made from an
// older schema is made again.
namespace
{

constexpr int kProcessados = 1'000'000;
constexpr int kAguardando = 100;

const QString kPasta = QStringLiteral("/var/tmp/vorantis-benchmark");
const QString kArquivo = kPasta + QStringLiteral("/FILA.FDB");
const QString kSerie = QStringLiteral("900004019");
const QString kSqlVoltaAAguardar = QStringLiteral(
    "UPDATE TB_CUPOM SET STATUS_PROCESSAMENTO = 'A', STATUS_CUPOM = NULL, NUMERO_CUPOM = NULL, "
    "CHAVE = NULL, XML_AUTORIZADO = NULL, MENSAGEM = NULL, CODIGO_RETORNO = NULL, "
    "NUMERO_SESSAO = NULL WHERE ID = :ID");

QString documento(int tamanho)
{
    QString xml = QStringLiteral("<CFe><infCFe versaoDadosEnt=\"0.07\"><det>");
    while (xml.size() < tamanho)
        xml += QStringLiteral("<prod><xProd>Pão de queijo</xProd><vProd>4,50</vProd></prod>");
    return xml + QStringLiteral("</det></infCFe></CFe>");
}

bool bancoPronto()
{
    if (!QFile::exists(kArquivo))
        return false;
    try {
        const QString saida = BancoDeTeste::isqlEm(
            kArquivo,
            QStringLiteral("SET LIST ON;\nSELECT SUM(IIF(STATUS_PROCESSAMENTO = 'P', 1, 0)) AS P, "
                           "SUM(IIF(STATUS_PROCESSAMENTO = 'A', 1, 0)) AS A, "
                           "(SELECT COUNT(*) FROM TB_CUPOM_EM_ANDAMENTO) AS EM_ANDAMENTO, "
                           "(SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = "
                           "'TR_TB_CUPOM_AVISO') AS AVISO FROM TB_CUPOM;\n"));
        return saida.contains(QRegularExpression(QStringLiteral("P +%1\\b").arg(kProcessados))) &&
               saida.contains(QRegularExpression(QStringLiteral("A +%1\\b").arg(kAguardando))) &&
               saida.contains(QRegularExpression(QStringLiteral("EM_ANDAMENTO +0\\b"))) &&
               saida.contains(QRegularExpression(QStringLiteral("AVISO +1\\b")));
    } catch (const std::exception&) {
        return false;
    }
}

void preparaBanco()
{
    if (bancoPronto())
        return;
    QDir().mkpath(kPasta);
    QFile::setPermissions(kPasta, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                      QFileDevice::WriteOther | QFileDevice::ExeOther);
    QFile::remove(kArquivo);
    BancoDeTeste::criaComScript(kArquivo);
    BancoDeTeste::isqlEm(
        kArquivo,
        QStringLiteral(
            "SET TERM ^ ;\n"
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN\n"
            "  WHILE (I < %1) DO BEGIN\n"
            "    INSERT INTO TB_CUPOM (TIPO_CUPOM, STATUS_PROCESSAMENTO, STATUS_CUPOM, N_VENDA, "
            "NUMERO_CAIXA, XML_ENVIADO, NUMERO_CUPOM, CHAVE, MENSAGEM, CODIGO_RETORNO, "
            "TENTATIVAS) VALUES (IIF(MOD(:I, 10) = 0, 'C', 'V'), 'P', 'F', :I, MOD(:I, 20), "
            "'<CFe><infCFe/></CFe>', :I, 'CFe3515086109900800014159900000401900' || :I, "
            "'Emitido com sucesso', 6000, 1);\n"
            "    I = I + 1;\n"
            "  END\n"
            "END^\n"
            "SET TERM ; ^\n"
            "COMMIT;\n")
            .arg(kProcessados),
        -1);
    QString aguardando;
    const QString xml = documento(4000);
    for (int i = 0; i < kAguardando; ++i)
        aguardando += QStringLiteral("INSERT INTO TB_CUPOM (TIPO_CUPOM, STATUS_PROCESSAMENTO, "
                                     "N_VENDA, NUMERO_CAIXA, XML_ENVIADO) VALUES ('V', 'A', "
                                     "'%1', 1, '%2');\n")
                          .arg(i)
                          .arg(xml);
    BancoDeTeste::isqlEm(kArquivo, aguardando + QStringLiteral("COMMIT;\n"));
}

// A working folder whose Config.ini names the benchmark database, and a module on it.
struct Ambiente {
    Ambiente()
    {
        preparaBanco();
        THelperIni::doGravaString(ChavesIni::kSecaoConexao, ChavesIni::kDatabase, kArquivo);
        modulo.DataModuleCreate();
        modulo.doCarregaFila(Letras::kVenda);
        for (auto& q = modulo.qryCupom; !q.Eof(); q.Next())
            ids.append(q.FieldByName(QStringLiteral("ID")).AsInteger());
    }

    // Puts an ended row back in the queue as a point of sale inserted it.
    void voltaAAguardar(qint32 aId)
    {
        modulo.conexao.executa([&](TConexao::Trabalho& t) {
            TComando(modulo.conexao, kSqlVoltaAAguardar)
                .inteiro(QStringLiteral("ID"), aId)
                .executaEm(t);
        });
    }

    DiretorioDeTrabalho diretorio;
    Tdm modulo{OutroMonitor::identidade(QStringLiteral("benchmark"))};
    QList<qint32> ids;
    qint32 proximaSessao = 1;
};

Ambiente& ambiente()
{
    static Ambiente a;
    return a;
}

void BM_CarregaFila(benchmark::State& state)
{
    Tdm& dm = ambiente().modulo;
    for (auto _ : state) {
        dm.doCarregaFila(Letras::kVenda);
        if (dm.qryCupom.RecordCount() != kAguardando)
            state.SkipWithError("the queue does not hold the waiting sales");
    }
}
BENCHMARK(BM_CarregaFila)->Unit(benchmark::kMillisecond);

// The same load with the queue index switched off, to show what the index is worth.
void BM_CarregaFilaSemIndice(benchmark::State& state)
{
    Ambiente& a = ambiente();
    BancoDeTeste::isqlEm(kArquivo, QStringLiteral("ALTER INDEX IX_TB_CUPOM_FILA INACTIVE;\n"));
    for (auto _ : state) {
        a.modulo.doCarregaFila(Letras::kVenda);
        if (a.modulo.qryCupom.RecordCount() != kAguardando)
            state.SkipWithError("the queue does not hold the waiting sales");
    }
    BancoDeTeste::isqlEm(kArquivo, QStringLiteral("ALTER INDEX IX_TB_CUPOM_FILA ACTIVE;\n"));
}
BENCHMARK(BM_CarregaFilaSemIndice)->Unit(benchmark::kMillisecond)->Iterations(5);

// Each single-row operation of a pass, on the waiting rows in turn.
template <typename F> void porLinha(benchmark::State& state, F operacao)
{
    Ambiente& a = ambiente();
    qsizetype i = 0;
    for (auto _ : state)
        operacao(a.modulo, a.ids[i++ % a.ids.size()]);
}

// The claim and one way of ending it, on the waiting rows in turn. A row the end took out of the
// queue is put back to waiting, without its results, outside the measured time.
template <typename F> void reservaEEncerra(benchmark::State& state, F encerramento)
{
    Ambiente& a = ambiente();
    qsizetype i = 0;
    for (auto _ : state) {
        const qint32 id = a.ids[i++ % a.ids.size()];
        const qint32 sessao = a.proximaSessao++;
        if (!a.modulo.fila.reserva(id, Letras::kVenda, kSerie, sessao)) {
            state.SkipWithError("a waiting sale could not be claimed");
            return;
        }
        encerramento(a.modulo, id, sessao);
        state.PauseTiming();
        a.voltaAAguardar(id);
        state.ResumeTiming();
    }
}

// The attempts rule's change when no device was free: the row keeps waiting.
void BM_MudaCupomEmEspera(benchmark::State& state)
{
    porLinha(state, [](Tdm& dm, qint32 id) {
        benchmark::DoNotOptimize(dm.doMudaCupomEmEspera(id, [](const TCupomEmEspera&) {
            TMudancaNaEspera mudanca;
            mudanca.maisTentativas = 1;
            return mudanca;
        }));
    });
}
BENCHMARK(BM_MudaCupomEmEspera)->Unit(benchmark::kMicrosecond);

// A device that turned out never to have received the coupon: the row waits again.
void BM_ReservaELiberaCupom(benchmark::State& state)
{
    reservaEEncerra(state, [](Tdm& dm, qint32 id, qint32 sessao) { dm.fila.libera(id, sessao); });
}
BENCHMARK(BM_ReservaELiberaCupom)->Unit(benchmark::kMicrosecond);

void BM_ReservaEFinalizaCupom(benchmark::State& state)
{
    TResultadoCupom resultado;
    resultado.numero = 1234;
    resultado.serie = 900004019;
    resultado.retorno = 6000;
    resultado.chave = QStringLiteral("CFe35150861099008000141599000004019000012345678");
    resultado.xml = documento(6000);
    resultado.mensagem = QStringLiteral("Emitido com sucesso");
    reservaEEncerra(state, [&](Tdm& dm, qint32 id, qint32 sessao) {
        resultado.sessao = sessao;
        dm.fila.finaliza(id, sessao, resultado, true);
    });
}
BENCHMARK(BM_ReservaEFinalizaCupom)->Unit(benchmark::kMicrosecond);

void BM_ReservaEFinalizaCupomComErro(benchmark::State& state)
{
    reservaEEncerra(state, [](Tdm& dm, qint32 id, qint32 sessao) {
        dm.fila.finalizaComErro(id, sessao, QStringLiteral("[06010] Erro de validação"), true);
    });
}
BENCHMARK(BM_ReservaEFinalizaCupomComErro)->Unit(benchmark::kMicrosecond);

// What a pass reads about a device before each sale: its quarantine, claims and lease, and the
// sessions a new one is drawn outside of.
void BM_SituacaoDoAparelho(benchmark::State& state)
{
    Tdm& dm = ambiente().modulo;
    for (auto _ : state)
        benchmark::DoNotOptimize(dm.doSituacaoDoAparelho(kSerie));
}
BENCHMARK(BM_SituacaoDoAparelho)->Unit(benchmark::kMicrosecond);

void BM_SessoesRecentes(benchmark::State& state)
{
    Tdm& dm = ambiente().modulo;
    for (auto _ : state)
        benchmark::DoNotOptimize(dm.doSessoesRecentes(kSerie));
}
BENCHMARK(BM_SessoesRecentes)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
