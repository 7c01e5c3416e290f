#pragma once

#include "common/Erro.h"
#include "common/IdentidadeDoMonitor.h"
#include "data/AparelhoSat.h"
#include "data/Conexao.h"
#include "data/Consulta.h"
#include "data/CrudAparelhos.h"
#include "data/FilaDeCupons.h"
#include "data/MudancaNaEspera.h"
#include "data/PosseDoAparelho.h"
#include "data/ReivindicacaoAntiga.h"
#include "data/UsoExclusivo.h"

#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// The persistence module: the program's one connection to the Firebird database and every
// statement run against TB_CUPOM and TB_APARELHO_SAT. No other part of the program writes SQL.
//
// The module serves one thread at a time (see TUsoExclusivo): a monitor pass, a device test run
// and the registry window each hold a TTurno on uso() for their whole duration.
//
// Every operation raises EVorantis whose message is the operation's bracketed
// prefix, a line break and the driver's message. Failures of qryCrudSAT reach the caller as
// they come.
class Tdm final
{
public:
    // Creates the module with the connection closed; the program then calls DataModuleCreate,
    // whose failure leaves the module in place with the connection closed.
    Tdm();
    // A module that speaks for the monitor aIdentidade instead of the one whose identity the base
    // folder keeps: a second monitor on the same computer, as tests play it.
    explicit Tdm(IdentidadeDoMonitor::TIdentidade aIdentidade);
    ~Tdm();
    Tdm(const Tdm&) = delete;
    Tdm& operator=(const Tdm&) = delete;

    TConexao conexao;
    // The loaded waiting coupons, walked by the passes.
    TConsulta qryCupom;
    // The loaded devices; the SAT set-up reads the current row.
    TConsulta qryAparelhoSAT;
    // Every device row, editable, for the registry window.
    TCrudAparelhos qryCrudSAT;
    // The waiting coupons and their claims (TB_CUPOM_EM_ANDAMENTO).
    TFilaDeCupons fila;

    // Opens the connection; raises the driver's error as it comes.
    void DataModuleCreate();
    // Runs before every connection attempt: reads the database path and the credentials from
    // section "CONEXAO" of the settings file.
    void conexaoBeforeConnect(TConexao& Sender);
    // Fills the defaults of a new device row: STATUS "A", AUTORIZACOES 0.
    void qryCrudSATNewRecord(TCrudAparelhos& DataSet);

    // Waiting coupons of one kind ("V" or "C") into qryCupom, on the first row: ID, TIPO_CUPOM,
    // N_VENDA, NUMERO_SERIE_SAT, NUMERO_CAIXA, CHAVE (trimmed), STATUS_CUPOM, CODIGO_RETORNO and
    // the document's length in bytes, TAMANHO (the document comes with the claim).
    void doCarregaFila(const QString& aTipoCupom);
    // Devices in use, least used first, into qryAparelhoSAT.
    void doCarregaAparelhos();
    // The device in use with this serial number, if any, into qryAparelhoSAT.
    void doCarregaAparelhoEspecifico(const QString& aNumeroSerie);

    // Changes a waiting row in one transaction of its own: locks it and, only while it still
    // waits and no claim holds it, writes what aMudanca decides from the row as locked. False,
    // with nothing written, when the row is missing, no longer waits, is claimed, or another
    // monitor is claiming or ending it at this moment.
    bool
    doMudaCupomEmEspera(qint32 aId,
                        const std::function<TMudancaNaEspera(const TCupomEmEspera&)>& aMudanca);

    // The devices in use, least used first, as doCarregaAparelhos loads them.
    QList<TAparelhoSat> doLeAparelhos();
    // The device in use with this serial number, as doCarregaAparelhoEspecifico loads it.
    std::optional<TAparelhoSat> doLeAparelho(const QString& aNumeroSerie);

    // The lease of a device (TB_DONO_APARELHO): this monitor renews its own, takes one that
    // nobody holds or whose owner let it run out, and leaves one another monitor holds alive.
    // One transaction of its own; a renewal disputed at this moment is not ours.
    TPosseDoAparelho doAssumeAparelho(const QString& aNumeroSerie);
    // Renews the leases of every device in use that this monitor drives (APARELHOS), when the
    // last renewal through this module is older than half the validity; gives what it found,
    // empty when it had nothing to do.
    QList<TPosseDoAparelho> doRenovaPosses();
    // Gives up every lease of this monitor: it stops, and another monitor may drive its
    // devices at once. Nothing when this module never renewed a lease.
    void doLiberaPosses();
    // Counts a crash of the device's library during a call for that coupon, per device and
    // coupon (TB_FALHA_APARELHO), so that the count outlives the claim.
    void doContaFalhaDoAparelho(const QString& aNumeroSerie, qint32 aId);
    // The crashes counted for the device and the coupon.
    qint32 doFalhasDoAparelho(const QString& aNumeroSerie, qint32 aId);
    // The operator reached the device again: its coupons may be tried again, and its quarantine
    // ends.
    void doEsqueceFalhasDoAparelho(const QString& aNumeroSerie);

    // Sets the device aside (TB_QUARENTENA_APARELHO) for 30 s after its first failure in a row,
    // each further one twice as long, at most 10 minutes; a device already in quarantine keeps
    // its current one. Gives the seconds it stays aside.
    qint32 doQuarentenaDoAparelho(const QString& aNumeroSerie, const QString& aMotivo);
    // The device answered a fiscal call: its next failure starts again at 30 s.
    void doFimDaQuarentena(const QString& aNumeroSerie);
    // Seconds the device stays aside from now, and why; 0 when it is not in quarantine.
    qint32 doQuarentenaRestante(const QString& aNumeroSerie, QString* aMotivo = nullptr);
    // Whether the device may take new work, in one statement: its quarantine (as
    // doQuarentenaRestante) and the claims that hold it, whoever owns them. A device with a claim
    // takes no sale, cancellation or probe until the claim is resolved, so that nothing pushes
    // the claim's session out of what the device remembers.
    struct TSituacaoDoAparelho {
        qint32 quarentena = 0;
        QString motivo;
        qint32 reivindicacoes = 0;
        qint32 sessaoReivindicada = 0; // the session of one of those claims
        // Another monitor's live lease holds the device: nothing goes to it from here.
        QString outroDono;
        qint32 segundosDoOutro = 0;
        // This monitor renewed its lease within half the validity: a call may start now.
        bool posseRecente = false;
    };
    TSituacaoDoAparelho doSituacaoDoAparelho(const QString& aNumeroSerie);

    // Claims older than aSegundos, whoever owns them, oldest first: a call that long has hung, or
    // its owner stopped driving the device.
    QList<TReivindicacaoAntiga> doReivindicacoesAntigas(qint32 aSegundos);

    // The device's latest sessions (TB_SESSAO_APARELHO): a new one is drawn outside them.
    QSet<qint32> doSessoesRecentes(const QString& aNumeroSerie);
    // Whether aUltimaDoAparelho, the device's last fiscal session, is one claimed on this device
    // before the claim of aSessaoReservada: then the device has not received that claim. A last
    // session claimed nowhere here (another program used the device) decides nothing.
    bool doSessaoAnteriorAReserva(const QString& aNumeroSerie, qint32 aSessaoReservada,
                                  qint32 aUltimaDoAparelho);

    // Whether the server writes every commit of this database through to the disk (forced
    // writes); empty when the server does not say.
    std::optional<bool> doGravacaoForcada();

    TUsoExclusivo& uso() { return m_uso; }

private:
    friend class TFilaDeCupons;

    // Records, in the claim's transaction, the session the device is about to be sent, keeping
    // only the device's latest kSessoesRecentes.
    void registraSessao(TConexao::Trabalho& aTrabalho, const QString& aNumeroSerie, qint32 aSessao);
    // doAssumeAparelho inside a transaction the caller holds.
    TPosseDoAparelho assumeAparelhoEm(TConexao::Trabalho& aTrabalho, const QString& aNumeroSerie);

    void carrega(TConsulta& consulta, const QString& texto,
                 std::initializer_list<std::pair<QString, QString>> parametros,
                 const QStringList& aparelhos = {});

    // The monitor this module speaks for, read from the base folder at first use.
    const IdentidadeDoMonitor::TIdentidade& identidade();

    TUsoExclusivo m_uso;
    std::optional<IdentidadeDoMonitor::TIdentidade> m_identidade;
    QElapsedTimer m_ultimaRenovacao;
};

// The program's one module, set by whoever creates it.
extern Tdm* dm;
