#pragma once

#include "common/CuponsVistos.h"
#include "common/Histograma.h"

#include <QString>
#include <array>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

// How one call into a device's library ended. A device that answers the function's success code
// (xx000, or 04006 for AtivarSAT) is Ok; any other answer, or a call that raised without the
// device failing, is Erro; a host process that died or broke its framing during the call is Queda;
// one that did not answer within its time limit is TempoEsgotado. A library that crashes in
// process takes the process, and this record, with it.
enum class TDesfechoDaChamada { Ok, Erro, Queda, TempoEsgotado };
// What the recovery of a claim that a crash or an outage cut short found: the row ended
// authorised ("F") or refused ("E"), went back to the queue because the device never received it,
// or kept its claim (the device could not tell, or the call failed).
enum class TDesfechoDaRecuperacao { Autorizado, Recusado, NaoRecebido, Pendente };

inline constexpr std::size_t kDesfechosDaChamada = 4;
inline constexpr std::size_t kDesfechosDaRecuperacao = 4;
const char* nomeDoDesfecho(TDesfechoDaChamada aDesfecho);
const char* nomeDoDesfecho(TDesfechoDaRecuperacao aDesfecho);

struct TUltimaChamada {
    QString funcao;
    TDesfechoDaChamada desfecho = TDesfechoDaChamada::Ok;
    qint64 quandoMs = 0; // when it ended, milliseconds since the epoch of this computer's clock
    qint64 duracaoNs = 0;
};

// One library function's calls on one device, by outcome.
struct TChamadasDaFuncao {
    std::array<quint64, kDesfechosDaChamada> vezes{};
    std::array<THistograma, kDesfechosDaChamada> duracoes{
        THistograma(LimitesDeDuracao::kChamada), THistograma(LimitesDeDuracao::kChamada),
        THistograma(LimitesDeDuracao::kChamada), THistograma(LimitesDeDuracao::kChamada)};
};

struct TFigurasDoAparelho {
    std::map<QString, TChamadasDaFuncao> funcoes;
    quint64 quedas = 0;
    quint64 quarentenas = 0;
    int chamadasEmCurso = 0;
    std::optional<TUltimaChamada> ultimaChamada;
};

// What GET /v1/aparelhos adds to a device: its last call from this process, and whether one is in
// progress now.
struct TEstadoDoAparelho {
    std::optional<TUltimaChamada> ultimaChamada;
    bool ocupado = false;
};

// The figures at one moment, copied out of the registry for whoever writes them.
struct TRetratoDasMetricas {
    std::map<QString, TFigurasDoAparelho> aparelhos;
    std::array<quint64, kDesfechosDaRecuperacao> recuperacoes{};
    // By kind ("V", "C", or empty for a row this process never saw) and STATUS_CUPOM.
    std::map<std::pair<QString, QString>, quint64> encerrados;
    // By kind; a coupon is measured from the moment this process first saw it (TCuponsVistos).
    std::map<QString, THistograma> esperas;
};

// The monitor's own figures since this process started, whichever thread reports them: the
// device calls it made, the recoveries, crashes and quarantines it counted and the coupons it
// ended. Each report takes a short lock and, once its series exists, allocates nothing.
class TMetricasDoMonitor final
{
public:
    using Relogio = std::chrono::steady_clock;

    TMetricasDoMonitor();
    static TMetricasDoMonitor& doProcesso();

    // A call into aAparelho's library begins; chamadaConcluida ends it.
    void chamadaIniciada(const QString& aAparelho);
    void chamadaConcluida(const QString& aAparelho, const QString& aFuncao,
                          TDesfechoDaChamada aDesfecho, qint64 aDuracaoNs, qint64 aQuandoMs);
    // A crash report of aAparelho's library, counted by the recovery.
    void quedaDaBiblioteca(const QString& aAparelho);
    // A quarantine of aAparelho started (not one that was already running).
    void quarentenaIniciada(const QString& aAparelho);

    // The waiting rows of kind aTipo, as the queue was just loaded (TCuponsVistos::emEspera).
    void cuponsEmEspera(const QString& aTipo, const QList<qint32>& aIds,
                        Relogio::time_point aAgora = Relogio::now());
    // A claim that the recovery is about to resolve.
    void cupomReivindicado(qint32 aId, const QString& aTipo,
                           Relogio::time_point aAgora = Relogio::now());
    // A row this process ended "P" with STATUS_CUPOM aStatusCupom.
    void cupomEncerrado(qint32 aId, const QString& aStatusCupom,
                        Relogio::time_point aAgora = Relogio::now());
    // The recovery of the claim of aId is over; aDevolvido: the row went back to the queue. Ended
    // or not is read from what cupomEncerrado was told meanwhile.
    void recuperacao(qint32 aId, bool aDevolvido);

    TRetratoDasMetricas retrato() const;
    std::map<QString, TEstadoDoAparelho> estadosDosAparelhos() const;

private:
    TFigurasDoAparelho& aparelho(const QString& aNumeroSerie);
    THistograma& espera(const QString& aTipo);

    mutable std::mutex m_trava;
    TRetratoDasMetricas m_figuras;
    TCuponsVistos m_vistos;
};
