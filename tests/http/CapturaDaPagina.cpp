/*
 * Runs the real service on a database of its own, posts fourteen sales over HTTP while a headless
 * browser watches the status page, and writes that page's screenshot to the PNG path given.
 * captura writes the configuration, the token file and the device rows first, then starts
 * Vorantisd and reads its port from the service's output. It opens the page with the read token,
 * posts sales with the till's token while changing one emulated device to refuse some, and waits
 * for the table and the chart to show every outcome before saving. main exits 2 on wrong
 * arguments, 1 on any exception and 0 after printing the path.
 */
#include "../servico/Vorantisd.h"
#include "ClienteHttp.h"
#include "Navegador.h"
#include "config/HelperIni.h"
#include "support/Ambiente.h"
#include "support/BancoDeTeste.h"
#include "support/Configuracao.h"
#include "support/emulador/DispositivoEmulado.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <cstdio>
#include <list>

// The status page of a shop in the middle of its day, as headless Chromium draws it: the real
// service on a database of its own with two emulated devices that authorise the sales posted
// over HTTP, one of them refusing a few, and a third device that another monitor holds in
// quarantine with a cancellation waiting for it: <program> <file.png>
namespace
{

using namespace Qt::StringLiterals;

// The service is given only each token's SHA-256 in hex. The page reads with kTokenLeitura, and
// the sales are posted with kTokenPdv.
const QByteArray kTokenPdv = "pdv-da-captura";
const QByteArray kTokenLeitura = "leitura-da-captura";

void escreveTokens(const QString& aArquivo)
{
    // Writes one line per token, "<hex hash> <role>".
    QFile arquivo(aArquivo);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the token file");
    for (const auto& [token, papel] :
         {std::pair{kTokenPdv, "pdv"_ba}, std::pair{kTokenLeitura, "leitura"_ba}})
        arquivo.write(QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex() + ' ' +
                      papel + '\n');
}

void registra(BancoDeTeste& aBanco, const DispositivoEmulado& aAparelho, const QString& aSerie,
              int aAutorizacoes)
{
    // The library path comes from the emulated device, and AUTORIZACOES seeds that device's
    // authorisation count. The other columns are fixed for every device.
    aBanco.executa(u"INSERT INTO TB_APARELHO_SAT (NUMERO_SERIE, CAMINHO_DLL, CHAMADA_DLL, "
                   "CODIGO_ATIVACAO, VERSAO, STATUS, AUTORIZACOES) VALUES (:SERIE, :DLL, "
                   "'STDCALL', '12345678', '0,07', 'A', :AUTORIZACOES)"_s,
                   {{u"SERIE"_s, aSerie},
                    {u"DLL"_s, aAparelho.caminhoBiblioteca()},
                    {u"AUTORIZACOES"_s, aAutorizacoes}});
}

// The third device: another monitor's, set aside, with a cancellation claimed for it.
void aparelhoEmQuarentena(BancoDeTeste& aBanco)
{
    aBanco.executa(u"INSERT INTO TB_APARELHO_SAT (NUMERO_SERIE, CAMINHO_DLL, CHAMADA_DLL, "
                   "CODIGO_ATIVACAO, VERSAO, STATUS, AUTORIZACOES) VALUES ('900004021', "
                   "'/opt/vorantis/sat/caixa3/libsat.so', 'STDCALL', '12345678', '0,07', 'A', "
                   "874)"_s);
    // The device's owner is 'monitor-balcao', not this service, and the row expires one hour from
    // now.
    aBanco.executa(u"INSERT INTO TB_DONO_APARELHO (NUMERO_SERIE, DONO, DESCRICAO, BATIMENTO, "
                   "EXPIRA) VALUES ('900004021', 'monitor-balcao', 'vorantis 2211 em balcao-2', "
                   "CURRENT_TIMESTAMP, DATEADD(1 HOUR TO CURRENT_TIMESTAMP))"_s);
    // The quarantine has been hit 3 times and lasts until two minutes from now.
    aBanco.executa(u"INSERT INTO TB_QUARENTENA_APARELHO (NUMERO_SERIE, VEZES, ATE, MOTIVO) VALUES "
                   "('900004021', 3, DATEADD(2 MINUTE TO CURRENT_TIMESTAMP), 'a biblioteca não "
                   "respondeu em 30 s')"_s);
    CupomDeTeste cancelamento;
    cancelamento.tipo = u"C"_s;
    cancelamento.numeroSerieSat = 900004021;
    cancelamento.tentativas = 3;
    cancelamento.nVenda = u"B2-3318"_s;
    const qint32 id = aBanco.insereCupom(cancelamento);
    // The cancellation is shown as already in progress for 47 seconds on that device, under the
    // same other owner.
    aBanco.executa(u"INSERT INTO TB_CUPOM_EM_ANDAMENTO (ID_CUPOM, TIPO_CUPOM, NUMERO_SERIE, "
                   "NUMERO_SESSAO, CONEXAO, INICIO, DONO) VALUES (:ID, 'C', '900004021', 48213, 1, "
                   "DATEADD(-47 SECOND TO CURRENT_TIMESTAMP), 'monitor-balcao')"_s,
                   {{u"ID"_s, id}});
}

quint16 portaDe(Vorantisd& aServico)
{
    // The configuration asks for port 0, so the real port is known only from the line the service
    // prints.
    static const QRegularExpression linha(u"^vorantisd: HTTP em 127\\.0\\.0\\.1:(\\d+)$"_s);
    quint16 porta = 0;
    // The lambda scans all output so far and reports whether a port was seen. If none was, the
    // error is thrown with the service's error output.
    aServico.esperaAte([&] {
        for (const QString& escrita : aServico.saida())
            if (const auto achou = linha.match(escrita); achou.hasMatch())
                porta = static_cast<quint16>(achou.captured(1).toUInt());
        return porta != 0;
    });
    if (porta == 0)
        throw std::runtime_error("vorantisd did not listen: " +
                                 aServico.erros().join(u'\n').toStdString());
    return porta;
}

int captura(const QString& aDestino)
{
    // Locals are destroyed in reverse order, so the service, declared later, is destroyed before
    // the database and the folders it uses.
    DiretorioDeTrabalho trabalho;
    PastaDeTeste base;
    BancoDeTeste banco;
    PastaDeTeste pastaDosAparelhos{PastaDeTeste::Escrita::SoDoDono};
    // Every setting is written before the service is constructed further down.
    ConfiguracaoDeTeste().grava();
    configura(ChavesIni::kIntervaloMonitoramento, u"1"_s);
    configura(ChavesIni::kAparelhosEmParalelo, u"1"_s);
    const QString tokens = trabalho.arquivo(u"tokens"_s);
    escreveTokens(tokens);
    THelperIni::doGravaString(u"HTTP"_s, u"ENDERECO"_s, u"127.0.0.1:0"_s);
    THelperIni::doGravaString(u"HTTP"_s, u"TOKENS"_s, tokens);

    // A std::list keeps references to its elements valid as more are added, so each reference from
    // emplace_back, and segundo below, stays usable.
    std::list<DispositivoEmulado> aparelhos;
    // Each tuple is serial number, starting authorisations and latency in milliseconds.
    const QList<std::tuple<QString, int, int>> dados{{u"900004019"_s, 1532, 180},
                                                     {u"900004020"_s, 1497, 420}};
    for (const auto& [serie, autorizacoes, latencia] : dados) {
        ConfiguracaoEmulador configuracao = ConfiguracaoEmulador::pronta();
        configuracao.numeroSerie = serie;
        configuracao.latenciaMs = latencia;
        registra(banco, aparelhos.emplace_back(pastaDosAparelhos.arquivo(serie), configuracao),
                 serie, autorizacoes);
    }
    aparelhoEmQuarentena(banco);

    Vorantisd servico(trabalho.caminho(), base.caminho());
    const quint16 porta = portaDe(servico);
    const ClienteHttp cliente(porta);
    Navegador navegador(1280, 900);
    const QString pagina = u"http://127.0.0.1:%1/"_s.arg(porta);
    navegador.abre(pagina + u"#token="_s + QString::fromLatin1(kTokenLeitura));
    // Waiting for 'ao vivo' before posting makes the page receive every outcome as it happens.
    navegador.esperaAte(u"document.getElementById('situacao').textContent === 'ao vivo'"_s);

    // Sales a few at a time, as tills post them; for a while the second device refuses them.
    const QByteArray venda = vendaDeAmostra().toUtf8();
    DispositivoEmulado& segundo = *std::next(aparelhos.begin());
    for (int i = 0; i < 14; ++i) {
        // At i == 8 the second device starts refusing with 6010 and rejection code 1999. At i ==
        // 10 both go back to 0, so sales 8 and 9 are the ones posted while it refuses.
        if (i == 8 || i == 10) {
            ConfiguracaoEmulador configuracao = segundo.configuracao();
            configuracao.recusarVenda = i == 8 ? 6010 : 0;
            configuracao.codigoRejeicao = i == 8 ? 1999 : 0;
            segundo.altera(configuracao);
        }
        // Tills cycle 1 to 4, and sale numbers run from 4810 to 4823.
        const QByteArray caminho = "/v1/vendas?caixa=" + QByteArray::number(1 + i % 4) +
                                   "&venda=" + QByteArray::number(4810 + i);
        // 201 means the sale was queued. Anything else ends the capture.
        if (cliente.pede("POST", caminho, comToken(kTokenPdv), venda).status != 201)
            throw std::runtime_error("a sale was not queued");
        // Waits 900 ms after sales 0, 3, 6, 9 and 12 and 300 ms after the others, spreading the
        // outcomes over time on the chart.
        QThread::msleep(i % 3 == 0 ? 900 : 300);
    }
    const QString terminados =
        u"document.querySelectorAll('#desfechos tbody tr[data-id]').length >= 14 && "
        "document.querySelectorAll('#grafico circle').length >= 14"_s;
    // Needs 14 outcome rows and 14 chart points, within 60,000 ms.
    if (!navegador.esperaAte(terminados, 60000).toBool())
        throw std::runtime_error("the page did not show the sales' outcomes");
    // The page's round after the last outcome.
    QThread::msleep(1500);
    QFile arquivo(aDestino);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        arquivo.write(navegador.captura()) <= 0)
        throw std::runtime_error("cannot write " + aDestino.toStdString());
    std::printf("%s\n", qPrintable(aDestino));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The application object is created before any other Qt object is used.
    QCoreApplication aplicacao(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file.png>\n", argv[0]);
        return 2;
    }
    try {
        return captura(QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vorantis-captura-pagina: %s\n", e.what());
        return 1;
    }
}
