/*
 * Runs the load test against the table, with one thread per station. Each station takes global
 * sale numbers from a shared atomic counter through pegaVenda, builds a sale, inserts it and waits
 * for its result in vende, then records the outcome in the shared TResumo. executaCarga starts the
 * threads and reports progress every 100 ms while any of them runs. It then joins them and returns
 * the time at which the last one ended.
 */
#include "tools/pdv/Carga.h"

#include "common/Erro.h"
#include "tools/pdv/GeradorDeVendas.h"
#include "tools/pdv/PontoDeVenda.h"

#include <QElapsedTimer>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace
{

using namespace std::chrono;

// References to state every station shares; the counter hands each sale number to one station
// only.
struct Turno {
    const TOpcoesCarga& opcoes;
    const std::atomic<bool>& parar;
    TResumo& resumo;
    std::atomic<int>& proxima;
};

bool pegaVenda(Turno& aTurno, int& aNumero)
{
    // The stop flag is checked before a number is taken, so after a stop no number is used. A
    // number at or past vendas also ends the station.
    if (aTurno.parar.load())
        return false;
    aNumero = aTurno.proxima.fetch_add(1);
    return aNumero < aTurno.opcoes.vendas;
}

void vende(Turno& aTurno, TPontoDeVenda& aPdv, TPedido& aPedido)
{
    QElapsedTimer relogio;
    relogio.start();
    TDesfecho desfecho;
    try {
        const qint32 id = aPdv.insere(aPedido);
        const auto resultado = aPdv.aguarda(id, seconds(aTurno.opcoes.esperarS));
        // The latency spans the insert and the wait; when either throws, it is not set here.
        desfecho.latenciaMs = double(relogio.nsecsElapsed()) / 1e6;
        if (resultado) {
            desfecho.status = resultado->statusCupom;
            desfecho.mensagem = resultado->mensagem;
        } else {
            desfecho.status = QStringLiteral("tempo esgotado");
        }
    } catch (const std::exception& e) {
        desfecho.status = QStringLiteral("falha");
        desfecho.mensagem = mensagemDe(e);
    }
    aTurno.resumo.registra(desfecho);
}

void estacao(Turno aTurno, qint32 aCaixa)
{
    TPontoDeVenda pdv(aCaixa);
    // Both seeds come from the station number, so each station has its own sequence and a rerun
    // repeats it.
    TGeradorDeVendas gerador(quint32(aCaixa) * 7919u);
    std::mt19937 sorteio{quint32(aCaixa)};
    std::uniform_int_distribution<int> pausa(0, aTurno.opcoes.pausaMaximaMs);
    QString falhaDeConexao;
    try {
        pdv.conecta();
    } catch (const std::exception& e) {
        falhaDeConexao = mensagemDe(e);
    }
    int numero = 0;
    while (pegaVenda(aTurno, numero)) {
        if (!falhaDeConexao.isEmpty()) {
            // A station that could not connect still takes its share of numbers, so the run still
            // records vendas outcomes.
            aTurno.resumo.registra({QStringLiteral("falha"), falhaDeConexao, 0});
            continue;
        }
        if (aTurno.opcoes.pausaMaximaMs > 0)
            std::this_thread::sleep_for(milliseconds(pausa(sorteio)));
        TPedido pedido;
        pedido.tipo = QStringLiteral("V");
        pedido.caixa = aCaixa;
        // Station 3 taking number 41 sends venda "3-42". Numbers are global, so no two stations
        // repeat one.
        pedido.venda = QStringLiteral("%1-%2").arg(aCaixa).arg(numero + 1);
        pedido.documento =
            aTurno.opcoes.documento.isEmpty() ? gerador.proxima(aCaixa) : aTurno.opcoes.documento;
        vende(aTurno, pdv, pedido);
    }
}

} // namespace

double executaCarga(const TOpcoesCarga& aOpcoes, const std::atomic<bool>& aParar, TResumo& aResumo,
                    const std::function<void(int)>& aAoAvancar)
{
    std::atomic<int> proxima{0};
    std::atomic<int> ativas{aOpcoes.caixas};
    std::atomic<qint64> fimNs{0};
    QElapsedTimer relogio;
    relogio.start();
    std::vector<std::thread> estacoes;
    for (int caixa = 1; caixa <= aOpcoes.caixas; ++caixa)
        estacoes.emplace_back([&, caixa] {
            estacao(Turno{aOpcoes, aParar, aResumo, proxima}, caixa);
            const qint64 agora = relogio.nsecsElapsed();
            // Keeps the latest end among the stations. A failed exchange reloads antes, and the
            // loop stops once antes is not older than agora.
            for (qint64 antes = fimNs.load(); agora > antes;)
                if (fimNs.compare_exchange_weak(antes, agora))
                    break;
            --ativas;
        });
    // Polling runs on the calling thread, so aAoAvancar is never called from a station's thread.
    while (ativas.load() > 0) {
        if (aAoAvancar)
            aAoAvancar(aResumo.concluidas());
        std::this_thread::sleep_for(milliseconds(100));
    }
    for (std::thread& t : estacoes)
        t.join();
    const double segundos = double(fimNs.load()) / 1e9;
    // A last call after the join reports the final count.
    if (aAoAvancar)
        aAoAvancar(aResumo.concluidas());
    return segundos;
}
