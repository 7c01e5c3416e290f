// The sales pass with every device's library in a host process: the library never enters the
// monitor's process, and a host that crashes, hangs or cannot be started fails only its own call,
// while the pass goes on and the sale still ends exactly once.
#include "AmbientePasses.h"
#include "common/MetricasDoMonitor.h"
#include "common/PastaBase.h"
#include "config/HelperIni.h"
#include "support/Espera.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <csignal>

using namespace Qt::StringLiterals;

namespace
{

class ComHospedeiros : public ComAparelhos
{
protected:
    ComHospedeiros()
    {
        configura(ChavesIni::kIsolarAparelhos, u"1"_s);
        configura(ChavesIni::kHospedeiroAparelhos, QString::fromUtf8(VORANTIS_SAT_HOST));
    }

    static void configura(const QString& aChave, const QString& aValor)
    {
        THelperIni::doGravaString(ChavesIni::kSecaoConfiguracao, aChave, aValor);
    }

    // Whether this process has the device's library mapped.
    static bool carregadaAqui(const DispositivoEmulado& aAparelho)
    {
        QFile mapas(u"/proc/self/maps"_s);
        if (!mapas.open(QIODevice::ReadOnly))
            throw std::runtime_error("no /proc/self/maps");
        return mapas.readAll().contains(QFile::encodeName(aAparelho.caminhoBiblioteca()));
    }

    // The device hosts this process started and that still run (collected ones are gone from
    // the children lists; a killed one not yet collected is left out by its state).
    static QList<qint64> hospedeirosDesteProcesso()
    {
        QList<qint64> pids;
        const QDir tarefas(u"/proc/self/task"_s);
        for (const QString& tarefa : tarefas.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile lista(tarefas.filePath(tarefa + u"/children"_s));
            if (!lista.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& filho : lista.readAll().split(' ')) {
                const qint64 pid = filho.trimmed().toLongLong();
                QFile estado(u"/proc/%1/stat"_s.arg(pid));
                if (pid > 0 && estado.open(QIODevice::ReadOnly) &&
                    !estado.readAll().contains(") Z"))
                    pids << pid;
            }
        }
        return pids;
    }

    // The lines that begin with aTexto (a quarantine line quotes its reason inside).
    QStringList linhasCom(const QString& aTexto) const
    {
        QStringList linhas;
        for (const QString& linha : log.linhas())
            if (linha.startsWith(aTexto))
                linhas << linha;
        return linhas;
    }
};

TEST_F(ComHospedeiros, TheLibraryIsBoundInTheHostAndNeverInTheMonitor)
{
    const DispositivoEmulado& aparelho = registraAparelho(u"900000001"_s);
    const QList<qint32> vendas = {insereVenda(u"101"_s), insereVenda(u"102"_s)};

    processaVendas();

    esperaUmCupomPorVenda(vendas);
    EXPECT_EQ(chamadas(aparelho, u"EnviarDadosVenda"_s), 2);
    EXPECT_FALSE(carregadaAqui(aparelho));

    // The same pass in process keeps the library of the last set-up bound here.
    configura(ChavesIni::kIsolarAparelhos, u"0"_s);
    const qint32 outra = insereVenda(u"103"_s);
    processaVendas();
    EXPECT_EQ(cupom(outra).value(u"STATUS_CUPOM"_s), u"F"_s);
    EXPECT_TRUE(carregadaAqui(aparelho));
}

// A host outlives its pass, and one that died between passes (killed from outside) is replaced
// at the next set-up: the device is neither failed nor set aside for it.
TEST_F(ComHospedeiros, AHostKilledBetweenPassesIsReplacedWithoutFailingItsDevice)
{
    const DispositivoEmulado& aparelho = registraAparelho(u"900000001"_s);
    const qint32 primeira = insereVenda(u"111"_s);
    processaVendas();
    const QList<qint64> hospedeiros = hospedeirosDesteProcesso();
    ASSERT_EQ(hospedeiros.size(), 1) << "the host of the pass is still running";
    ::kill(static_cast<pid_t>(hospedeiros.first()), SIGKILL);
    ASSERT_TRUE(esperaAte([&] { return hospedeirosDesteProcesso().isEmpty(); }));

    log.zera();
    const qint32 segunda = insereVenda(u"112"_s);
    processaVendas();

    esperaUmCupomPorVenda({primeira, segunda});
    EXPECT_EQ(chamadas(aparelho, u"EnviarDadosVenda"_s), 2);
    EXPECT_TRUE(log.linhas().filter(u"quarentena"_s).isEmpty())
        << log.linhas().join(u'\n').toStdString();
    const QList<qint64> depois = hospedeirosDesteProcesso();
    ASSERT_EQ(depois.size(), 1);
    EXPECT_NE(depois.first(), hospedeiros.first());
}

TEST_F(ComHospedeiros, ALibraryCrashFailsOnlyItsCallAndTheSaleIsRecoveredFromTheDevice)
{
    ConfiguracaoEmulador falha = ConfiguracaoEmulador::pronta();
    falha.falharAposEmitir = 1;
    const DispositivoEmulado& quebra = registraAparelho(u"900000001"_s, 0, falha);
    registraAparelho(u"900000002"_s, 1);
    const QList<qint32> vendas = {insereVenda(u"201"_s), insereVenda(u"202"_s),
                                  insereVenda(u"203"_s)};

    processaVendas();

    esperaUmCupomPorVenda(vendas);
    EXPECT_EQ(linhasCom(u"O processo do Aparelho Série 900000001 terminou durante "
                        "EnviarDadosVenda (sinal 11)"_s)
                  .size(),
              1)
        << log.linhas().join(u'\n').toStdString();
    EXPECT_EQ(linhasCom(u"Venda 201 autorizada pelo Aparelho Série 900000001: resultado "
                        "recuperado da sessão "_s)
                  .size(),
              1);
    int envios = 0;
    for (const DispositivoEmulado& aparelho : aparelhos)
        envios += chamadas(aparelho, u"EnviarDadosVenda"_s);
    EXPECT_EQ(envios, vendas.size()) << "a sale was sent twice";
    EXPECT_GE(chamadas(quebra, u"ConsultarNumeroSessao"_s), 1);

    // The host left its report for the recovery to count, naming the coupon.
    const QDir relatorios(PastaBase::sob({u"CrashReports"_s}));
    const QStringList pendentes = relatorios.entryList({u"*.pendente"_s}, QDir::Files);
    ASSERT_EQ(pendentes.size(), 1);
    QFile relatorio(relatorios.filePath(pendentes.first()));
    ASSERT_TRUE(relatorio.open(QIODevice::ReadOnly));
    EXPECT_TRUE(relatorio.readAll().contains(
        u"funcao=EnviarDadosVenda aparelho=900000001 cupom=%1 sessao="_s.arg(vendas.first())
            .toUtf8()));
}

TEST_F(ComHospedeiros, ACallPastTheTimeLimitEndsTheHostAndTheDeviceIsSetAsideForAWhile)
{
    configura(ChavesIni::kTempoLimiteAparelho, u"1"_s);
    configura(u"QUARENTENA_APARELHO"_s, u"1"_s);
    ConfiguracaoEmulador trava = ConfiguracaoEmulador::pronta();
    trava.travarAposEmitir = 1;
    trava.travarPorS = 60;
    const DispositivoEmulado& aparelho = registraAparelho(u"900000001"_s, 0, trava);
    const QList<qint32> vendas = {insereVenda(u"301"_s), insereVenda(u"302"_s)};

    QElapsedTimer relogio;
    relogio.start();
    processaVendas();

    EXPECT_LT(relogio.elapsed(), 30000) << "the pass waited for the hung library";
    EXPECT_EQ(cupom(vendas.first()).value(u"STATUS_CUPOM"_s), u"F"_s);
    EXPECT_EQ(cupom(vendas.last()).value(u"STATUS_PROCESSAMENTO"_s), u"A"_s)
        << "the hung device was set aside for the rest of the pass";
    EXPECT_EQ(linhasCom(u"Aparelho Série 900000001 fica em quarentena por 1 s"_s).size(), 1)
        << log.linhas().join(u'\n').toStdString();
    QThread::msleep(1100);
    processaVendas();
    esperaUmCupomPorVenda(vendas);
    EXPECT_EQ(linhasCom(u"O Aparelho Série 900000001 não respondeu a EnviarDadosVenda em 1 "
                        "segundos; o processo do aparelho foi encerrado"_s)
                  .size(),
              1)
        << log.linhas().join(u'\n').toStdString();
    EXPECT_EQ(chamadas(aparelho, u"EnviarDadosVenda"_s), 2);
    EXPECT_EQ(chamadas(aparelho, u"ConsultarNumeroSessao"_s), 1);
}

// Measured from the outside: the least-used device's library crashed in every sale, a second
// healthy device sat idle, and every sale ended "QTDE DE TENTATIVAS ATINGIDAS".
TEST_F(ComHospedeiros, ALibraryThatCrashesInEverySaleIsSetAsideAndTheOtherDeviceServesTheQueue)
{
    ConfiguracaoEmulador falha = ConfiguracaoEmulador::pronta();
    falha.falharAntesDeEmitir = 100;
    const DispositivoEmulado& quebra = registraAparelho(u"900000001"_s, 0, falha);
    const DispositivoEmulado& bom = registraAparelho(u"900000002"_s, 5);
    const QList<qint32> vendas = {insereVenda(u"501"_s), insereVenda(u"502"_s),
                                  insereVenda(u"503"_s)};

    for (int passe = 0; passe < 3 && !log.linhas().contains(u"Não existem Cupons de Venda ..."_s);
         ++passe) {
        log.zera();
        processaVendas();
    }

    esperaUmCupomPorVenda(vendas);
    EXPECT_EQ(cuponsEmitidos(bom), vendas.size());
    EXPECT_EQ(chamadas(quebra, u"EnviarDadosVenda"_s), 1) << "called again while set aside";
    EXPECT_EQ(banco
                  .consulta(u"SELECT FALHAS FROM TB_FALHA_APARELHO WHERE NUMERO_SERIE = "
                            "'900000001' AND ID_CUPOM = :ID"_s,
                            {{u"ID"_s, vendas.first()}})
                  .value(0)
                  .value(u"FALHAS"_s),
              1)
        << "the crash count outlives the claim, which recovery ended";
    EXPECT_EQ(banco
                  .consulta(u"SELECT VEZES FROM TB_QUARENTENA_APARELHO WHERE NUMERO_SERIE = "
                            "'900000001'"_s)
                  .value(0)
                  .value(u"VEZES"_s),
              1);
}

TEST_F(ComHospedeiros, AMissingHostProgramFailsEachDeviceClearlyAndThePassGoesOn)
{
    const QString ausente = base.caminho() + u"/nao-existe/vorantis-sat-host"_s;
    configura(ChavesIni::kHospedeiroAparelhos, ausente);
    const DispositivoEmulado& primeiro = registraAparelho(u"900000001"_s);
    registraAparelho(u"900000002"_s, 1);
    const qint32 venda = insereVenda(u"401"_s);

    processaVendas();

    for (const QString& serie : {u"900000001"_s, u"900000002"_s}) {
        SCOPED_TRACE(serie.toStdString());
        EXPECT_EQ(
            linhasCom(u"[ERRO MONITOR VENDAS] Não foi possível iniciar o processo do "
                      "Aparelho Série %1 (%2): No such file or directory"_s.arg(serie, ausente))
                .size(),
            1)
            << log.linhas().join(u'\n').toStdString();
    }
    EXPECT_TRUE(log.linhas().contains(u"Finalizando monitoramento de Vendas ..."_s));
    EXPECT_EQ(cupom(venda).value(u"STATUS_PROCESSAMENTO"_s), u"A"_s);
    EXPECT_EQ(tentativas(venda), 1);
    EXPECT_TRUE(emAndamento().isEmpty());
    EXPECT_EQ(chamadas(primeiro, u"ConsultarSAT"_s), 0);
}

// The process's figures follow the crash from the call to the recovery: the call counted as a
// crash, the report counted once, the quarantine started once though the report came back to it
// while it ran, and the claim the device could not answer for at first ended by the recovery.
TEST_F(ComHospedeiros, TheFiguresFollowACrashFromTheCallThroughTheReportToTheRecovery)
{
    configura(u"QUARENTENA_APARELHO"_s, u"1"_s);
    const QString serie = u"900000081"_s;
    ConfiguracaoEmulador falha = ConfiguracaoEmulador::pronta();
    falha.falharAposEmitir = 1;
    falha.ocupadoNaConsultaDeSessao = 1;
    const DispositivoEmulado& aparelho = registraAparelho(serie, 0, falha);
    const qint32 venda = insereVenda(u"801"_s);
    const TRetratoDasMetricas antes = TMetricasDoMonitor::doProcesso().retrato();

    processaVendas();
    ASSERT_EQ(emAndamento().size(), 1) << log.linhas().join(u'\n').toStdString();
    // Right away: the report is read while the quarantine of the crash still runs.
    processaVendas();
    QThread::msleep(1100);
    processaVendas();

    esperaUmCupomPorVenda({venda});
    const TRetratoDasMetricas depois = TMetricasDoMonitor::doProcesso().retrato();
    ASSERT_TRUE(depois.aparelhos.contains(serie));
    const TFigurasDoAparelho& figuras = depois.aparelhos.at(serie);
    const auto vezes = [&](const QString& aFuncao, TDesfechoDaChamada aDesfecho) {
        const auto funcao = figuras.funcoes.find(aFuncao);
        return funcao == figuras.funcoes.end()
                   ? 0u
                   : funcao->second.vezes[static_cast<std::size_t>(aDesfecho)];
    };
    EXPECT_EQ(vezes(u"EnviarDadosVenda"_s, TDesfechoDaChamada::Queda), 1u);
    EXPECT_EQ(vezes(u"EnviarDadosVenda"_s, TDesfechoDaChamada::Ok), 0u);
    // Busy at first, then the stored answer of the sale.
    EXPECT_EQ(vezes(u"ConsultarNumeroSessao"_s, TDesfechoDaChamada::Erro), 1u);
    EXPECT_EQ(vezes(u"ConsultarNumeroSessao"_s, TDesfechoDaChamada::Ok), 1u);
    EXPECT_EQ(chamadas(aparelho, u"ConsultarNumeroSessao"_s), 2);
    EXPECT_EQ(figuras.quedas, 1u);
    EXPECT_EQ(figuras.quarentenas, 1u) << log.linhas().join(u'\n').toStdString();
    EXPECT_EQ(figuras.chamadasEmCurso, 0);
    ASSERT_TRUE(figuras.ultimaChamada);
    EXPECT_EQ(figuras.ultimaChamada->funcao, u"ConsultarNumeroSessao"_s);

    const auto recuperadas = [&](TDesfechoDaRecuperacao aDesfecho) {
        const auto d = static_cast<std::size_t>(aDesfecho);
        return depois.recuperacoes[d] - antes.recuperacoes[d];
    };
    EXPECT_EQ(recuperadas(TDesfechoDaRecuperacao::Autorizado), 1u);
    EXPECT_EQ(recuperadas(TDesfechoDaRecuperacao::Pendente), 0u)
        << "the claim skipped for the quarantine was counted as a recovery";
    const std::pair<QString, QString> vendaAutorizada{u"V"_s, u"F"_s};
    EXPECT_EQ(depois.encerrados.at(vendaAutorizada) - antes.encerrados.at(vendaAutorizada), 1u);
    const THistograma& espera = depois.esperas.at(u"V"_s);
    EXPECT_EQ(espera.contagem() - antes.esperas.at(u"V"_s).contagem(), 1u);
    // From the first load, two passes and a quarantine before the end.
    EXPECT_GE(espera.somaNs() - antes.esperas.at(u"V"_s).somaNs(), 1100LL * 1000 * 1000);
}

TEST_F(ComHospedeiros, ACallPastTheTimeLimitCountsAsTimedOutForTheTimeItWaited)
{
    configura(ChavesIni::kTempoLimiteAparelho, u"1"_s);
    const QString serie = u"900000082"_s;
    ConfiguracaoEmulador trava = ConfiguracaoEmulador::pronta();
    trava.travarAposEmitir = 1;
    trava.travarPorS = 60;
    registraAparelho(serie, 0, trava);
    insereVenda(u"802"_s);

    processaVendas();

    const auto aparelhos = TMetricasDoMonitor::doProcesso().retrato().aparelhos;
    ASSERT_TRUE(aparelhos.contains(serie));
    const TChamadasDaFuncao& venda = aparelhos.at(serie).funcoes.at(u"EnviarDadosVenda"_s);
    const auto esgotado = static_cast<std::size_t>(TDesfechoDaChamada::TempoEsgotado);
    EXPECT_EQ(venda.vezes[esgotado], 1u) << log.linhas().join(u'\n').toStdString();
    EXPECT_EQ(venda.vezes[static_cast<std::size_t>(TDesfechoDaChamada::Queda)], 0u);
    const THistograma& duracao = venda.duracoes[esgotado];
    EXPECT_GE(duracao.somaNs(), 1000LL * 1000 * 1000);
    EXPECT_LT(duracao.somaNs(), 10LL * 1000 * 1000 * 1000);
    EXPECT_EQ(aparelhos.at(serie).quarentenas, 1u);
}

} // namespace
