/*
 * Runs the parallel sales pass. doProcessa makes one TTrabalhador for each serial number, and all
 * of them share one TCompartilhado holding the queue, the log with its mutex, the first foreign
 * failure and two flags. It starts a jthread per worker and waits for them all when the threads
 * leave scope. Each worker takes its modules and then loops: it takes sales from TFilaDoPool by
 * its index and has them authorised. Before its thread ends it hands its turn on and delivers its
 * log. A program failure closes the queue so the other workers stop; any other exception is kept
 * and raised again after the join.
 */
#include "monitor/passes/PoolDeAparelhos.h"

#include "common/Erro.h"
#include "data/DataModule.h"
#include "data/Letras.h"
#include "monitor/passes/DuracaoDoPasse.h"
#include "monitor/passes/FilaDoPool.h"
#include "monitor/passes/Interrupcao.h"
#include "monitor/passes/LogDoTrabalhador.h"
#include "monitor/passes/ModulosDosTrabalhadores.h"
#include "sat/DataModuleSAT.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

// State every thread reaches at once. vezDoLog serialises writes to the shared log, vezDaFalha
// guards falhaEstrangeira, and the two flags are atomics because any worker may set them.
struct TCompartilhado {
    TFilaDoPool& fila;
    ILogMonitor& log;
    std::mutex vezDoLog;
    QString prefixoDeErro;
    std::mutex vezDaFalha;
    std::exception_ptr falhaEstrangeira;
    std::atomic<bool> aparelhoAfastado = false;
    std::atomic<bool> aparelhoPerguntado = false;
    TDuracaoDoPasse duracao;
};

class TTrabalhador final
{
public:
    // The worker's log is built over the shared log and its mutex and is tagged with the device's
    // serial number.
    TTrabalhador(TCompartilhado& aComum, std::size_t aIndice, const QString& aNumeroSerie)
        : m_comum(aComum)
        , m_indice(aIndice)
        , m_numeroSerie(aNumeroSerie)
        , m_log(aComum.log, aComum.vezDoLog, aNumeroSerie)
    {
    }

    // The body of the worker's thread; lets nothing escape.
    void executa() noexcept
    {
        // Whatever escapes trabalha closes the queue, so the other workers stop after their sale
        // in hand. Only the first such exception is kept, for doProcessa to raise again.
        try {
            trabalha();
        } catch (...) {
            m_comum.fila.encerra();
            const std::lock_guard trava(m_comum.vezDaFalha);
            if (!m_comum.falhaEstrangeira)
                m_comum.falhaEstrangeira = std::current_exception();
        }
        // Runs on both paths, so the queue's turns never wait on this worker's index after it has
        // ended.
        m_comum.fila.passaVez(m_indice);
        // executa is noexcept, so an exception from the delivery would end the process; it is
        // dropped here.
        try {
            m_log.entrega();
        } catch (...) {
        }
    }

private:
    void trabalha()
    {
        std::unique_ptr<TModulosDoTrabalhador> modulos;
        try {
            modulos = ModulosDosTrabalhadores::toma(m_numeroSerie);
        } catch (const EVorantis& e) {
            // Without its modules the worker cannot serve its device; the others go on.
            m_log.doAdicionaLog(m_comum.prefixoDeErro + e.mensagem());
            return;
        }
        {
            // The turn's scope ends before the modules are handed back below.
            const TTurno turno(modulos->dm.uso());
            try {
                atende(modulos->dm, *modulos->sat);
            } catch (const EVorantis& e) {
                // Closing the queue makes fila.encerrada() true, so doProcessa reports concluido
                // as false and the other workers stop.
                m_comum.fila.encerra();
                m_log.doAdicionaLog(m_comum.prefixoDeErro + e.mensagem());
            }
        }
        // A connection that was lost is opened again at its next statement.
        ModulosDosTrabalhadores::devolve(m_numeroSerie, std::move(modulos));
    }

    void atende(Tdm& aDm, TdmSAT& aSat)
    {
        // One venda serves every sale of this worker, so an end held back by one sale can be
        // completed before the next.
        TVendaNoAparelho venda(aDm, aSat, m_log, m_comum.prefixoDeErro);
        atendeCom(venda, aDm, aSat);
        // Completes any end still held back once the loop has left, whatever way it left.
        venda.concluiAdiado();
        m_log.entrega();
    }

    void atendeCom(TVendaNoAparelho& venda, Tdm& aDm, TdmSAT& aSat)
    {
        while (!InterrupcaoDosPasses::pedida()) {
            // A device that goes on takes the sales queued meanwhile, for a while.
            if (venda.temFimAdiado() && !m_comum.fila.temVendaATomar())
                acrescentaAsQueChegaram(aDm);
            // A sale's end held back waits for the device's next claim only while one is there
            // to take: the queue may make this worker wait for the other devices.
            if (!m_comum.fila.temVendaATomar())
                venda.concluiAdiado();
            // An empty answer ends this worker's part in the pass.
            const std::optional<TCupomDaFila> proxima = m_comum.fila.proxima(m_indice);
            if (!proxima)
                return;
            // Checked again after the queue may have kept this worker waiting; the sale goes back
            // untouched.
            if (InterrupcaoDosPasses::pedida()) {
                m_comum.fila.devolve(*proxima);
                return;
            }
            // The SAT module's calls from here on are tied to this sale's id.
            aSat.defineCupomDaChamada(proxima->id);
            const TVendaNoAparelho::TProntidao prontidao = venda.preparaAparelho(m_numeroSerie);
            // Quarantine, a pending claim and another monitor's lease set the device aside. Any
            // other readiness, Livre included, counts as the device having been asked.
            if (prontidao == TVendaNoAparelho::TProntidao::EmQuarentena ||
                prontidao == TVendaNoAparelho::TProntidao::Pendente ||
                prontidao == TVendaNoAparelho::TProntidao::DeOutroMonitor)
                m_comum.aparelhoAfastado = true;
            else
                m_comum.aparelhoPerguntado = true;
            // Every answer other than Livre hands the sale back and leaves the pass. A busy
            // device, for example, sets aparelhoPerguntado and still leaves.
            if (prontidao != TVendaNoAparelho::TProntidao::Livre) {
                m_comum.fila.devolve(*proxima);
                return;
            }
            const TVendaNoAparelho::TDesfecho desfecho =
                venda.autoriza(*proxima, m_numeroSerie, true);
            if (desfecho == TVendaNoAparelho::TDesfecho::Bloqueada) {
                // Not sent: another device may take it; this one stops for the pass.
                m_comum.fila.devolve(*proxima);
                m_log.entrega();
                return;
            }
            // An Afastado outcome still concludes the sale in the queue before the worker leaves.
            m_comum.fila.conclui();
            m_log.entrega();
            if (desfecho == TVendaNoAparelho::TDesfecho::Afastado)
                return;
        }
    }

    void acrescentaAsQueChegaram(Tdm& aDm)
    {
        // Takes more only while the pass's duration allows it.
        if (!m_comum.duracao.aceitaMais())
            return;
        try {
            m_comum.fila.acrescenta(aDm.fila.aguardando(Letras::kVenda));
        } catch (const EVorantis&) {
            // The held end meets the same database next and reports it.
        }
    }

    // Lives in doProcessa, which joins every thread before it returns.
    TCompartilhado& m_comum;
    // The worker's position in aAparelhos, used by the queue for its turns.
    std::size_t m_indice;
    QString m_numeroSerie;
    TLogDoTrabalhador m_log;
};

} // namespace

TPoolDeAparelhos::TPoolDeAparelhos(ILogMonitor& aLog, const QString& aPrefixoDeErro)
    : m_log(aLog)
    , m_prefixoDeErro(aPrefixoDeErro)
{
}

TPoolDeAparelhos::TResultado TPoolDeAparelhos::doProcessa(const QStringList& aAparelhos,
                                                          const QList<TCupomDaFila>& aVendas)
{
    // Keeps the cached modules only for the devices listed now.
    ModulosDosTrabalhadores::mantemSo(aAparelhos);
    TFilaDoPool fila(aVendas, static_cast<std::size_t>(aAparelhos.size()));
    // The mutexes, the failure slot, the flags and the duration start value-initialised.
    TCompartilhado comum{fila, m_log, {}, m_prefixoDeErro, {}, {}, {}, {}, {}};
    std::vector<std::unique_ptr<TTrabalhador>> trabalhadores;
    for (qsizetype i = 0; i < aAparelhos.size(); ++i)
        trabalhadores.push_back(
            std::make_unique<TTrabalhador>(comum, static_cast<std::size_t>(i), aAparelhos.at(i)));
    {
        // Each jthread joins when it is destroyed, so leaving this block waits for every worker,
        // on the throwing path too.
        std::vector<std::jthread> threads;
        threads.reserve(trabalhadores.size());
        // If a thread cannot be started, the queue is closed so the workers already running stop,
        // and the block's end joins them.
        try {
            for (const auto& trabalhador : trabalhadores)
                threads.emplace_back([&trabalhador] { trabalhador->executa(); });
        } catch (...) {
            // The workers already started end with the queue.
            fila.encerra();
            throw;
        }
    }
    // Raised only after every worker has ended.
    if (comum.falhaEstrangeira)
        std::rethrow_exception(comum.falhaEstrangeira);

    TResultado resultado;
    resultado.concluido = !fila.encerrada();
    // Set only when no worker closed the queue and no stop was asked. For example, with three
    // sales and two taken, semAparelho holds the one left, in queue order.
    if (resultado.concluido && !InterrupcaoDosPasses::pedida())
        resultado.semAparelho = fila.restantes();
    resultado.aparelhoAfastado = comum.aparelhoAfastado;
    resultado.aparelhoPerguntado = comum.aparelhoPerguntado;
    return resultado;
}
