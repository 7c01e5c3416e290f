#pragma once

#include "common/Erro.h"
#include "data/Conexao.h"
#include "data/MudancaNaEspera.h"
#include "data/PosseDoAparelho.h"
#include "data/ResultadoCupom.h"

#include <QList>
#include <QString>
#include <QStringList>

class Tdm;
class TConsulta;

// A waiting coupon as the queue loaded it; its document comes with the claim.
struct TCupomDaFila {
    qint32 id = 0;
    QString tipo; // "V" or "C"
    QString nVenda;
    QString numeroSerieSat; // a cancellation's device; a sale's is empty until it is authorised
    qint32 numeroCaixa = 0;
    QString chave; // trimmed
    QString statusCupom;
    qint32 retorno = 0;
    qint64 tamanho = 0; // of the document, in bytes

    // "Venda 123" or "Cancelamento da Venda 123".
    QString descricao() const;
    // What the row held when the queue was loaded, as the guarded changes read it.
    TCupomEmEspera comoEmEspera() const;
};

// A claim whose device call may have been cut short, as the recovery reads it.
struct TCupomEmAndamento {
    qint32 idCupom = 0;
    QString tipo;
    QString nVenda;
    QString numeroSerie;
    qint32 sessao = 0;
    qint32 falhas = 0; // crashes of the device's library counted for the coupon

    QString descricao() const;
};

// What a claim found (TFilaDeCupons::reserva).
struct TReserva {
    enum class TSituacao {
        Reservado,
        NaoAguarda,
        Encerrado,
        Bloqueado,
        AparelhoPendente,
        DeOutroMonitor,
    };
    TSituacao situacao = TSituacao::NaoAguarda;
    qint32 falhas = 0;             // Bloqueado: the crashes counted for the device and coupon
    TPosseDoAparelho posse;        // DeOutroMonitor: who holds the device
    QString documento;             // Reservado: the coupon's document
    TMudancaNaEspera encerramento; // Encerrado: how the row was ended

    explicit operator bool() const { return situacao == TSituacao::Reservado; }
    const QString& operator*() const { return documento; }
};

// A claimed coupon's end once its device authorised it (TFilaDeCupons::finaliza).
struct TFimDoCupom {
    qint32 id = 0;
    qint32 sessao = 0; // of the claim
    TResultadoCupom resultado;
    bool contaTentativa = true;
};

// The queue of coupons and their way to a device: the waiting rows, the claim written before a
// device is called, the single transaction that ends a row, and the claims that the recovery of
// an interrupted call resolves. Each operation runs in one transaction of its own on the
// persistence module's connection, under its single-thread check, and raises EVorantis whose
// message is the operation's bracketed prefix, a line break and the driver's message.
class TFilaDeCupons final
{
public:
    explicit TFilaDeCupons(Tdm& aDm);

    // The waiting coupons of one kind ("V" or "C"), as Tdm::doCarregaFila loads them.
    QList<TCupomDaFila> aguardando(const QString& aTipoCupom);

    // Claims a waiting coupon for one device call before the device is called: locks its row,
    // writes the in-flight record (device, session, this monitor) and raises the device's
    // authorisation count. Gives the coupon's document (XML_ENVIADO) as locked. Nothing is
    // claimed, with nothing written, when the row is no longer waiting or is in flight for another
    // monitor (NaoAguarda). A locked row that must not be sent (encerramentoSemEnvio: it already
    // holds an authorised key, or its document is longer than a device takes, whose length is
    // read first and the document then left unread) is ended in the same transaction instead
    // (Encerrado, with the message written). A coupon on which this device's library crashed
    // kFalhasQueBloqueiam times is not claimed for it (Bloqueado), with nothing written; nor is
    // any coupon claimed for a device that another claim holds, unresolved or in flight
    // (AparelhoPendente): the device's row is locked first, so two claims on one device
    // cannot both be written. The claim renews this monitor's lease of the device (or takes
    // a lease nobody holds), and nothing is claimed for a device another monitor's live lease
    // holds (DeOutroMonitor).
    TReserva reserva(qint32 aId, const QString& aTipoCupom, const QString& aNumeroSerie,
                     qint32 aSessao);
    // Stores the device's answer with "P" / "F", raises the attempts when asked, and drops the
    // record of the reserved session. Raises, with nothing written, when that record is gone or
    // the row no longer waits; raises EValorRecusado when the server refuses one of the values.
    void finaliza(qint32 aId, qint32 aSessaoReservada, const TResultadoCupom& aResultado,
                  bool aContaTentativa);
    // Ends a coupon its device authorised (as finaliza) and claims the device's next coupon (as
    // reserva) in one transaction, so that the device's next claim is durable with its previous
    // end, at one commit. Raises, with nothing written, whenever finaliza would (a value the
    // server refuses: EValorRecusado); a claim that finds nothing to send gives its TReserva with
    // the end written.
    TReserva finalizaEReserva(const TFimDoCupom& aFim, qint32 aId, const QString& aTipoCupom,
                              const QString& aNumeroSerie, qint32 aSessao);
    // "P" / "E" with the message, the attempts raised when asked, and the record of the reserved
    // session dropped; raises, with nothing written, as finaliza does.
    void finalizaComErro(qint32 aId, qint32 aSessaoReservada, const QString& aMensagem,
                         bool aContaTentativa);
    // The device authorised the coupon but the row cannot take all of its results (a value the
    // server refuses, a document that could not be read): ends the row "P" / "F" with the
    // claim's end and the attempts as finaliza does, then stores each result column on its
    // own, leaving out those the server refuses and those absent from aResultado (a zero number,
    // an empty text). MENSAGEM gets aMensagem followed by the names of the columns not stored.
    // Gives those names. Raises, with nothing written, as finaliza does.
    QStringList finalizaEmPartes(qint32 aId, qint32 aSessaoReservada,
                                 const TResultadoCupom& aResultado, bool aContaTentativa,
                                 const QString& aMensagem);
    // The document the row holds (XML_ENVIADO), as a claim sent it.
    QString documento(qint32 aId);
    // Drops the record: the device never received the coupon, whose row waits again.
    void libera(qint32 aId, qint32 aSessaoReservada);
    // The claims on this monitor's devices (APARELHOS) that no other monitor's live lease holds,
    // by coupon. The lease is to be taken (Tdm::doAssumeAparelho) before the device is asked
    // about one.
    QList<TCupomEmAndamento> emAndamento();

private:
    TReserva reservaEm(TConexao::Trabalho& aTrabalho, qint32 aId, const QString& aTipoCupom,
                       const QString& aNumeroSerie, qint32 aSessao);
    void finalizaEm(TConexao::Trabalho& aTrabalho, qint32 aId, qint32 aSessaoReservada,
                    const TResultadoCupom& aResultado, bool aContaTentativa);

    Tdm& m_dm;
};

// "Venda 123" or "Cancelamento da Venda 123", as the log names a coupon.
QString descricaoDoCupom(const QString& aTipo, const QString& aNVenda);

// A waiting row of a result loaded by Tdm::doCarregaFila, at its current row.
TCupomDaFila cupomDaFila(const TConsulta& aLinha);

// The server refused a value of the row (too long for its column, out of range): writing the
// same values again fails again.
class EValorRecusado final : public EVorantis
{
public:
    using EVorantis::EVorantis;
};
