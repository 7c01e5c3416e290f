/*
 * Runs the same load as executaCarga through the HTTP front, with each station an object on the
 * calling thread instead of a thread. A TEstacao cycles through proxima, vende and registra. It
 * takes a sale number, waits its random pause on a timer and sends the sale through TCupomPelaApi.
 * When the sale ends, it records the outcome and asks for the next. executaCargaPelaApi creates
 * the stations, starts them from its QEventLoop and runs that loop until every station has
 * reported that it is done.
 */
#include "tools/pdv/CargaPelaApi.h"

#include "tools/pdv/CupomPelaApi.h"
#include "tools/pdv/GeradorDeVendas.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <random>
#include <vector>

namespace
{

using namespace std::chrono;

// A plain int counter is enough, since all stations run on one thread.
struct Turno {
    const TOpcoesCarga& opcoes;
    const std::atomic<bool>& parar;
    TResumo& resumo;
    int& proxima;
};

class TEstacao final : public QObject
{
public:
    // m_api is declared before m_cupom, so it is built first and can be handed to m_cupom.
    TEstacao(Turno aTurno, qint32 aCaixa, const TDestinoHttp& aDestino, const QByteArray& aToken,
             std::function<void()> aAoAcabar)
        : m_turno(aTurno)
        , m_caixa(aCaixa)
        , m_api(aDestino, aToken)
        , m_cupom(m_api)
        , m_gerador(quint32(aCaixa) * 7919u)
        , m_sorteio(quint32(aCaixa))
        , m_pausa(0, aTurno.opcoes.pausaMaximaMs)
        , m_aoAcabar(std::move(aAoAcabar))
    {
    }

    void proxima()
    {
        int numero = 0;
        if (!pegaVenda(numero)) {
            m_aoAcabar();
            return;
        }
        const int pausa = m_turno.opcoes.pausaMaximaMs > 0 ? m_pausa(m_sorteio) : 0;
        // Even a zero pause goes through the event loop, so proxima never calls vende directly.
        QTimer::singleShot(pausa, Qt::PreciseTimer, this, [this, numero] { vende(numero); });
    }

private:
    bool pegaVenda(int& aNumero)
    {
        if (m_turno.parar.load())
            return false;
        // The counter also moves past vendas; a number at or past vendas ends the station.
        aNumero = m_turno.proxima++;
        return aNumero < m_turno.opcoes.vendas;
    }

    void vende(int aNumero)
    {
        TPedido pedido;
        pedido.tipo = QStringLiteral("V");
        pedido.caixa = m_caixa;
        pedido.venda = QStringLiteral("%1-%2").arg(m_caixa).arg(aNumero + 1);
        pedido.documento = m_turno.opcoes.documento.isEmpty() ? m_gerador.proxima(m_caixa)
                                                              : m_turno.opcoes.documento;
        // One clock per station is enough, since a station has only one sale outstanding at a
        // time.
        m_relogio.start();
        m_cupom.envia(pedido, seconds(m_turno.opcoes.esperarS), {},
                      [this](const TFimDoCupom& aFim) { registra(aFim); });
    }

    void registra(const TFimDoCupom& aFim)
    {
        TDesfecho desfecho;
        desfecho.latenciaMs = double(m_relogio.nsecsElapsed()) / 1e6;
        switch (aFim.tipo) {
        case TFimDoCupom::Tipo::Resultado:
            desfecho.status = aFim.resultado.statusCupom;
            desfecho.mensagem = aFim.resultado.mensagem;
            break;
        case TFimDoCupom::Tipo::TempoEsgotado:
            desfecho.status = QStringLiteral("tempo esgotado");
            break;
        case TFimDoCupom::Tipo::Falha:
            desfecho.status = QStringLiteral("falha");
            desfecho.mensagem = aFim.mensagem;
            // A failure records latency 0 instead of the time it took.
            desfecho.latenciaMs = 0;
            break;
        }
        m_turno.resumo.registra(desfecho);
        // The sale is recorded before the next one is requested, so the progress count includes
        // it.
        proxima();
    }

    Turno m_turno;
    qint32 m_caixa;
    TApiDeCupons m_api;
    TCupomPelaApi m_cupom;
    TGeradorDeVendas m_gerador;
    std::mt19937 m_sorteio;
    std::uniform_int_distribution<int> m_pausa;
    QElapsedTimer m_relogio;
    std::function<void()> m_aoAcabar;
};

} // namespace

double executaCargaPelaApi(const TOpcoesCarga& aOpcoes, const TDestinoHttp& aDestino,
                           const QByteArray& aToken, const std::atomic<bool>& aParar,
                           TResumo& aResumo, const std::function<void(int)>& aAoAvancar)
{
    // These locals outlive laco.exec(), which is why the stations and the lambdas may hold
    // references to them.
    int proxima = 0;
    int ativas = aOpcoes.caixas;
    qint64 fimNs = 0;
    QEventLoop laco;
    QElapsedTimer relogio;
    relogio.start();
    std::vector<std::unique_ptr<TEstacao>> estacoes;
    for (int caixa = 1; caixa <= aOpcoes.caixas; ++caixa)
        estacoes.push_back(std::make_unique<TEstacao>(Turno{aOpcoes, aParar, aResumo, proxima},
                                                      caixa, aDestino, aToken, [&] {
                                                          fimNs = relogio.nsecsElapsed();
                                                          if (--ativas == 0)
                                                              laco.quit();
                                                      }));
    QTimer progresso;
    QObject::connect(&progresso, &QTimer::timeout, [&] {
        if (aAoAvancar)
            aAoAvancar(aResumo.concluidas());
    });
    progresso.start(100);
    for (const auto& estacao : estacoes)
        QTimer::singleShot(0, estacao.get(), [e = estacao.get()] { e->proxima(); });
    laco.exec();
    // A last call after the loop reports the final count.
    if (aAoAvancar)
        aAoAvancar(aResumo.concluidas());
    return double(fimNs) / 1e9;
}
