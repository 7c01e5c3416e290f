#pragma once

#include "data/Conexao.h"
#include "data/Consulta.h"
#include "data/CrudAparelhos.h"
#include "data/UsoExclusivo.h"

#include <QString>

// The persistence module: the program's one connection to the Firebird database and every
// statement run against TB_CUPOM and TB_APARELHO_SAT. No other part of the program writes SQL.
//
// The module serves one thread at a time (see TUsoExclusivo): a monitor pass, a device test run
// and the registry window each hold a TTurno on uso() for their whole duration.
//
// Every operation but doResetQuery raises EVorantis whose message is the operation's bracketed
// prefix, a line break and the driver's message. Failures of qryCrudSAT reach the caller as
// they come.
class Tdm final
{
public:
    // Creates the module with the connection closed; the program then calls DataModuleCreate,
    // whose failure leaves the module in place with the connection closed.
    Tdm();
    ~Tdm();
    Tdm(const Tdm&) = delete;
    Tdm& operator=(const Tdm&) = delete;

    TConexao conexao;
    // The loaded waiting coupons, walked by the passes.
    TConsulta qryCupom;
    // Single statements; reset before every use.
    TConsulta qryAux;
    // The loaded devices; the SAT set-up reads the current row.
    TConsulta qryAparelhoSAT;
    // Every device row, editable, for the registry window.
    TCrudAparelhos qryCrudSAT;

    // Opens the connection; raises the driver's error as it comes.
    void DataModuleCreate();
    // Runs before every connection attempt: reads the database path and the credentials from
    // section "CONEXAO" of the settings file.
    void conexaoBeforeConnect(TConexao& Sender);
    // Fills the defaults of a new device row: STATUS "A", AUTORIZACOES 0.
    void qryCrudSATNewRecord(TCrudAparelhos& DataSet);

    // Waiting coupons of one kind ("V" or "C") into qryCupom, on the first row.
    void doCarregaFila(const QString& aTipoCupom);
    // Devices in use, least used first, into qryAparelhoSAT.
    void doCarregaAparelhos();
    // The device in use with this serial number, if any, into qryAparelhoSAT.
    void doCarregaAparelhoEspecifico(const QString& aNumeroSerie);
    void doIncrementaTentativas(qint32 aId);
    void doIncrementaAutorizacoes(const QString& aNumeroSerie);
    // The coupon's attempts counter; 0 when it is null or the row does not exist.
    qint32 doRetornaTentativas(qint32 aId);
    void doAtualizaDadosCupom(qint32 aId, qint32 aNumero, qint64 aSerie, qint32 aSessao,
                              qint32 aRetorno, const QString& aChave, const QString& aXML,
                              const QString& aMensagem);
    void doAtualizaMensagem(qint32 aId, const QString& aMensagem);
    void doAtualizaStatusCupomProcessamento(qint32 aId, const QString& aStatusProcessamento,
                                            const QString& aStatusCupom);
    void doResetQuery();

    TUsoExclusivo& uso() { return m_uso; }

private:
    void carrega(TConsulta& consulta, const QString& texto,
                 std::initializer_list<std::pair<QString, QString>> parametros);

    TUsoExclusivo m_uso;
};

// The program's one module, set by whoever creates it.
extern Tdm* dm;
