#include "config/HelperIni.h"
#include "http/EstadoDoPool.h"
#include "support/Ambiente.h"
#include "support/BancoDeTeste.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <benchmark/benchmark.h>

// The reads behind GET /v1/desfechos on the table of a busy shop: a million processed coupons and
// a hundred waiting ones above them, in a database kept in /var/tmp between runs (filling it takes
// a while). A kept database without the list's index, or with it switched off by a run that did
// not end, is made again.
namespace
{

constexpr int kProcessados = 1'000'000;
constexpr int kAguardando = 100;

const QString kPasta = QStringLiteral("/var/tmp/vorantis-benchmark");
const QString kArquivo = kPasta + QStringLiteral("/DESFECHOS.FDB");

bool bancoPronto()
{
    if (!QFile::exists(kArquivo))
        return false;
    try {
        const QString saida = BancoDeTeste::isqlEm(
            kArquivo,
            QStringLiteral("SET LIST ON;\nSELECT SUM(IIF(STATUS_PROCESSAMENTO = 'P', 1, 0)) AS P, "
                           "SUM(IIF(STATUS_PROCESSAMENTO = 'A', 1, 0)) AS A, "
                           "(SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = "
                           "'IX_TB_CUPOM_RECENTES' AND COALESCE(RDB$INDEX_INACTIVE, 0) = 0) AS "
                           "INDICE FROM TB_CUPOM;\n"));
        return saida.contains(QRegularExpression(QStringLiteral("P +%1\\b").arg(kProcessados))) &&
               saida.contains(QRegularExpression(QStringLiteral("A +%1\\b").arg(kAguardando))) &&
               saida.contains(QRegularExpression(QStringLiteral("INDICE +1\\b")));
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
            "NUMERO_SERIE_SAT, TENTATIVAS) VALUES (IIF(MOD(:I, 10) = 0, 'C', 'V'), 'P', "
            "IIF(MOD(:I, 50) = 0, 'E', 'F'), :I, MOD(:I, 20), '<CFe><infCFe/></CFe>', :I, "
            "'CFe3515086109900800014159900000401900' || :I, 'Emitido com sucesso', 6000, "
            "900004019, 1);\n"
            "    I = I + 1;\n"
            "  END\n"
            "  I = 0;\n"
            "  WHILE (I < %2) DO BEGIN\n"
            "    INSERT INTO TB_CUPOM (TIPO_CUPOM, STATUS_PROCESSAMENTO, N_VENDA, NUMERO_CAIXA, "
            "XML_ENVIADO) VALUES ('V', 'A', :I, 1, '<CFe><infCFe/></CFe>');\n"
            "    I = I + 1;\n"
            "  END\n"
            "END^\n"
            "SET TERM ; ^\n"
            "COMMIT;\n")
            .arg(kProcessados)
            .arg(kAguardando),
        -1);
}

// A working folder whose Config.ini names the benchmark database, and the front's reads on it.
struct Ambiente {
    Ambiente()
    {
        preparaBanco();
        THelperIni::doGravaString(ChavesIni::kSecaoConexao, ChavesIni::kDatabase, kArquivo);
        maiorProcessado = pool.desfechos().value(0).id;
    }

    DiretorioDeTrabalho diretorio;
    TEstadoDoPool pool;
    qint32 maiorProcessado = 0;
};

Ambiente& ambiente()
{
    static Ambiente a;
    return a;
}

void BM_Desfechos(benchmark::State& state)
{
    TEstadoDoPool& pool = ambiente().pool;
    for (auto _ : state)
        if (pool.desfechos().size() != TEstadoDoPool::kDesfechos)
            state.SkipWithError("the list does not hold the newest outcomes");
}
BENCHMARK(BM_Desfechos)->Unit(benchmark::kMillisecond);

// The same read with the list's index switched off, to show what the index is worth.
void BM_DesfechosSemIndice(benchmark::State& state)
{
    TEstadoDoPool& pool = ambiente().pool;
    BancoDeTeste::isqlEm(kArquivo, QStringLiteral("ALTER INDEX IX_TB_CUPOM_RECENTES INACTIVE;\n"));
    for (auto _ : state)
        if (pool.desfechos().size() != TEstadoDoPool::kDesfechos)
            state.SkipWithError("the list does not hold the newest outcomes");
    BancoDeTeste::isqlEm(kArquivo, QStringLiteral("ALTER INDEX IX_TB_CUPOM_RECENTES ACTIVE;\n"));
}
BENCHMARK(BM_DesfechosSemIndice)->Unit(benchmark::kMillisecond)->Iterations(5);

// The coupons waiting above the list, read after each announcement.
void BM_EmEsperaDepois(benchmark::State& state)
{
    Ambiente& a = ambiente();
    for (auto _ : state)
        if (a.pool.emEsperaDepois(a.maiorProcessado).size() != kAguardando)
            state.SkipWithError("the waiting coupons above the list are not all there");
}
BENCHMARK(BM_EmEsperaDepois)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
