/*
 * Runs every exported device call through one path. atende finds the library's folder and turns
 * any exception into a detail 99 answer. atendeNaPasta takes the folder's lock file without
 * waiting, loads the Aparelho under the lock, applies the fault switches of the settings before
 * and after the action, stores the session and logs the call. It then saves and hands back UTF-8
 * text kept in a per-thread buffer. Fault counters are decremented and saved before any forced
 * crash, so each use is spent only once.
 */
#include "Atendimento.h"

#include "Aparelho.h"
#include "ChavesEmulador.h"
#include "LocalBiblioteca.h"
#include "LogAparelho.h"
#include "TempoDeCpu.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QThread>
#include <csignal>
#include <map>
#include <mutex>
#include <thread>

namespace
{

// One answer buffer per calling thread. Not thread_local: a thread-local object with a
// destructor keeps glibc from unloading the library at dlclose, and the program releases and
// loads it again before every operation.
std::mutex g_trava;
// Keyed by thread id. Entries are never erased, and std::map keeps each buffer at a fixed address
// while others are added.
std::map<std::thread::id, QByteArray> g_respostas;

const char* entrega(const QString& texto)
{
    const std::lock_guard<std::mutex> guarda(g_trava);
    // The returned pointer stays valid until this thread calls entrega again and overwrites its
    // buffer.
    QByteArray& buffer = g_respostas[std::this_thread::get_id()];
    buffer = texto.toUtf8();
    return buffer.constData();
}

// A session number that is neither the one sent nor 0, which a driver takes for "no session".
int sessaoErrada(int sessao)
{
    // Wraps below one million and skips 0, so 5 gives 6 and 999999 gives 1.
    const int errada = (sessao + 1) % 1000000;
    return errada == 0 ? 1 : errada;
}

Resposta ocupado(int sessao, Funcao funcao)
{
    Resposta r = Resposta::simples(sessao, funcao, 98);
    r.guardar = false;
    return r;
}

// The previous answer again, as a device that lost the command would send it.
Resposta respostaAnterior(Aparelho& aparelho, int sessao, Funcao funcao)
{
    Resposta r;
    const Estado& estado = aparelho.estado();
    // With no stored sessions, or when the last one is this very session, there is no earlier
    // answer to send again. A detail 99 answer with a different session number is sent instead.
    const std::optional<QString> anterior =
        estado.sessoes.isEmpty() || estado.sessoes.last() == sessao
            ? std::nullopt
            : estado.respostaDaSessao(estado.sessoes.last());
    if (anterior)
        r.campos = anterior->split(QLatin1Char('|'));
    else
        r = Resposta::simples(sessaoErrada(sessao), funcao, 99);
    r.guardar = false;
    return r;
}

bool fiscal(Funcao funcao)
{
    return funcao == Funcao::EnviarDadosVenda || funcao == Funcao::CancelarUltimaVenda;
}

// Takes one use of a "that many times" fault switch; true when the fault applies now.
bool consome(Aparelho& aparelho, const char* chave, int vezes)
{
    if (vezes <= 0)
        return false;
    // The decremented count goes back into the settings, and salva() writes it at the end of the
    // call.
    aparelho.alteraConfiguracao(ChavesEmulador::secaoFalhas, chave, QString::number(vezes - 1));
    return true;
}

// What a damaged line between the device and its caller leaves of an answer.
QString danifica(const QString& tipo, const QStringList& campos)
{
    if (tipo == QStringLiteral("VAZIA"))
        return QString();
    // CURTA keeps the first three fields. Any other type, NULA included, replaces field 6 when
    // that field exists.
    if (tipo == QStringLiteral("CURTA"))
        return campos.mid(0, 3).join(QLatin1Char('|'));
    QStringList alterados = campos;
    if (alterados.size() > 6)
        alterados[6] = QStringLiteral("!!!não é base64!!!");
    return alterados.join(QLatin1Char('|'));
}

[[noreturn]] void falhaFatal()
{
    // abort() follows in case a handler returns from SIGSEGV.
    std::raise(SIGSEGV);
    std::abort();
}

QString linhaDoLog(Funcao funcao, const QStringList& argumentos, const Resposta& resposta,
                   const QString& motivo)
{
    // campos.value(1) gives an empty string when the answer has a single field.
    QString linha = nomeDaFuncao(funcao) + QLatin1Char('(') +
                    argumentos.join(QStringLiteral(", ")) + QStringLiteral(") = ") +
                    resposta.campos.value(1);
    if (!motivo.isEmpty())
        linha += QStringLiteral(" (") + motivo + QLatin1Char(')');
    return linha;
}

// Adds the processor time of the call to the device's total when it has to, and the time from
// the call's entry to its return to the device's busy time, on the way out of the call, while
// the device's lock is still held.
class MedicaoDoAtendimento final
{
public:
    MedicaoDoAtendimento(qint64 aInicio, QElapsedTimer aDesdeAEntrada, const QString& aPasta)
        : m_inicio(aInicio)
        , m_desdeAEntrada(aDesdeAEntrada)
        , m_pasta(aPasta)
    {
    }
    ~MedicaoDoAtendimento()
    {
        // An empty folder means measuring is off.
        if (m_pasta.isEmpty())
            return;
        const QDir dir(m_pasta);
        // Adds the processor time this thread used since the call began, then the wall time since
        // entry, each to its own file in the folder.
        TempoDeCpu::acumula(dir.filePath(QString::fromLatin1(ChavesEmulador::arquivoCpu)),
                            TempoDeCpu::daThread() - m_inicio);
        TempoDeCpu::acumula(dir.filePath(QString::fromLatin1(ChavesEmulador::arquivoOcupado)),
                            m_desdeAEntrada.nsecsElapsed());
    }
    MedicaoDoAtendimento(const MedicaoDoAtendimento&) = delete;
    MedicaoDoAtendimento& operator=(const MedicaoDoAtendimento&) = delete;

private:
    qint64 m_inicio;
    QElapsedTimer m_desdeAEntrada;
    QString m_pasta;
};

const char* atendeNaPasta(const QString& pasta, Funcao funcao, int sessao,
                          const QStringList& argumentos,
                          const std::function<Resposta(Aparelho&)>& acao)
{
    const qint64 inicio = TempoDeCpu::daThread();
    QElapsedTimer desdeAEntrada;
    desdeAEntrada.start();
    const QDir dir(pasta);
    const QString arquivoLog = dir.filePath(QString::fromLatin1(ChavesEmulador::arquivoLog));
    const ConfiguracaoEmulador configuracao = ConfiguracaoEmulador::le(
        ArquivoIni::le(dir.filePath(QString::fromLatin1(ChavesEmulador::arquivoConfiguracao))));

    QLockFile trava(dir.filePath(QStringLiteral("emulador.lock")));
    // The lock counts as stale only after the configured latency plus 30 s, so a call sleeping
    // through its latency keeps it.
    trava.setStaleLockTime(qMax(0, configuracao.latenciaMs) + 30000);
    // There is no waiting: a concurrent call is answered busy at once and logged with the settings
    // read before the lock, and its time is not measured.
    if (!trava.tryLock(0)) {
        const Resposta r = ocupado(sessao, funcao);
        LogAparelho::registra(arquivoLog,
                              QDateTime::currentDateTime().addSecs(configuracao.ajusteRelogioS),
                              false, linhaDoLog(funcao, argumentos, r, QStringLiteral("em uso")));
        return entrega(r.texto());
    }
    // It is declared after trava, which is what makes its destructor run before the lock is
    // released.
    const MedicaoDoAtendimento medicao(inicio, desdeAEntrada,
                                       configuracao.medirCpu ? pasta : QString());
    // Read under the lock: another call may have changed the state while we waited.
    Aparelho atual(pasta);

    if (configuracao.latenciaMs > 0)
        QThread::msleep(ulong(configuracao.latenciaMs));

    if (funcao == Funcao::ConsultarNumeroSessao &&
        consome(atual, ChavesEmulador::falharNaConsultaDeSessao,
                atual.configuracao().falharNaConsultaDeSessao)) {
        // The decremented counter is saved before the crash, so the fault fires the configured
        // number of times instead of on every call.
        atual.salva();
        falhaFatal();
    }

    // Only fiscal calls on a device not set busy consume this switch, which logs a 99 line and
    // then crashes before the action runs.
    if (fiscal(funcao) && !atual.configuracao().ocupado &&
        consome(atual, ChavesEmulador::falharAntesDeEmitir,
                atual.configuracao().falharAntesDeEmitir)) {
        LogAparelho::registra(atual.arquivo(ChavesEmulador::arquivoLog), atual.agora(), false,
                              linhaDoLog(funcao, argumentos, Resposta::simples(sessao, funcao, 99),
                                         QStringLiteral("FALHAR_ANTES_DE_EMITIR")));
        atual.salva();
        falhaFatal();
    }

    Resposta resposta;
    QStringList motivos;
    // The first matching switch decides the answer, in this order: busy, busy on session query,
    // reused session, ignore once. The action runs only when none of them matches.
    if (atual.configuracao().ocupado) {
        resposta = ocupado(sessao, funcao);
        motivos << QStringLiteral("OCUPADO");
    } else if (funcao == Funcao::ConsultarNumeroSessao &&
               consome(atual, ChavesEmulador::ocupadoNaConsultaDeSessao,
                       atual.configuracao().ocupadoNaConsultaDeSessao)) {
        resposta = ocupado(sessao, funcao);
        motivos << QStringLiteral("OCUPADO_NA_CONSULTA_DE_SESSAO");
    } else if (atual.configuracao().recusarSessaoRecente &&
               atual.estado().sessoes.contains(sessao)) {
        resposta = Resposta::simples(sessao, funcao, 99, QStringLiteral("Sessão já utilizada"));
        resposta.guardar = false;
        motivos << QStringLiteral("RECUSAR_SESSAO_RECENTE");
    } else if (atual.configuracao().ignorarComandoUmaVez > 0) {
        atual.alteraConfiguracao(ChavesEmulador::secaoFalhas, ChavesEmulador::ignorarComandoUmaVez,
                                 QString::number(atual.configuracao().ignorarComandoUmaVez - 1));
        resposta = respostaAnterior(atual, sessao, funcao);
        motivos << QStringLiteral("IGNORAR_COMANDO_UMA_VEZ: comando não executado");
    } else {
        resposta = acao(atual);
        if (!atual.motivo().isEmpty())
            motivos << atual.motivo();
    }
    // The session is stored with the true answer, before the changes below alter the text that is
    // sent.
    if (resposta.guardar)
        atual.estado().guardaSessao(sessao, resposta.texto(),
                                    atual.configuracao().sessoesGuardadas);

    QString texto = resposta.texto();
    // Only the sent text gets a different session number; the stored answer keeps the real one.
    if (atual.configuracao().sessaoErradaUmaVez > 0 && !resposta.campos.isEmpty()) {
        atual.alteraConfiguracao(ChavesEmulador::secaoFalhas, ChavesEmulador::sessaoErradaUmaVez,
                                 QString::number(atual.configuracao().sessaoErradaUmaVez - 1));
        QStringList campos = resposta.campos;
        campos[0] = textoDaSessao(sessaoErrada(sessao));
        texto = campos.join(QLatin1Char('|'));
        motivos << QStringLiteral("SESSAO_ERRADA_UMA_VEZ: respondida como ") + campos[0];
    }
    // This text replaces everything built so far, but the damage step below can still overwrite
    // it.
    if (atual.configuracao().respostaLixo) {
        texto = QStringLiteral("ERRO DE COMUNICACAO COM O EQUIPAMENTO SAT");
        motivos << QStringLiteral("RESPOSTA_LIXO");
    }
    // The faults that follow apply only to a sale or cancellation that succeeded.
    const bool emitiu = fiscal(funcao) && resposta.sucesso;
    bool nula = false;
    if (emitiu && consome(atual, ChavesEmulador::respostaDanificadaVezes,
                          atual.configuracao().respostaDanificadaVezes)) {
        const QString tipo = atual.configuracao().respostaDanificada;
        nula = tipo == QStringLiteral("NULA");
        texto = danifica(tipo, resposta.campos);
        motivos << QStringLiteral("RESPOSTA_DANIFICADA: ") + tipo;
    }
    const bool falhar = emitiu && consome(atual, ChavesEmulador::falharAposEmitir,
                                          atual.configuracao().falharAposEmitir);
    if (falhar)
        motivos << QStringLiteral("FALHAR_APOS_EMITIR");
    const bool travar = emitiu && consome(atual, ChavesEmulador::travarAposEmitir,
                                          atual.configuracao().travarAposEmitir);
    if (travar)
        motivos << QStringLiteral("TRAVAR_APOS_EMITIR");
    LogAparelho::registra(
        atual.arquivo(ChavesEmulador::arquivoLog), atual.agora(), resposta.sucesso,
        linhaDoLog(funcao, argumentos, resposta, motivos.join(QStringLiteral("; "))));
    // State and counters are saved, and the log line is already written, before any crash or hang.
    atual.salva();
    if (falhar)
        falhaFatal();
    // The hang happens while the lock is still held, so calls made during it are answered busy.
    if (travar)
        QThread::sleep(ulong(qMax(0, atual.configuracao().travarPorS)));
    // NULA returns a null pointer instead of text.
    return nula ? nullptr : entrega(texto);
}

} // namespace

const char* atende(Funcao funcao, int sessao, const QStringList& argumentos,
                   const std::function<Resposta(Aparelho&)>& acao)
{
    try {
        return atendeNaPasta(pastaDaBiblioteca(), funcao, sessao, argumentos, acao);
    } catch (...) {
        // If even the error answer cannot be built, a fixed literal is returned, which needs no
        // buffer.
        try {
            return entrega(Resposta::simples(sessao, funcao, 99).texto());
        } catch (...) {
            return "0|99999|Erro desconhecido||";
        }
    }
}
