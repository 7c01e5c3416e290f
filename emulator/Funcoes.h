#pragma once

#include <QString>
#include <QStringList>

// The functions of the ER-SAT standard and the range of answer codes each one uses: the code
// of an answer is the range in two digits followed by three, so range 6 gives 06000, 06001...
enum class Funcao {
    AtivarSAT = 4,
    ComunicarCertificadoICPBRASIL = 5,
    EnviarDadosVenda = 6,
    CancelarUltimaVenda = 7,
    ConsultarSAT = 8,
    TesteFimAFim = 9,
    ConsultarStatusOperacional = 10,
    ConsultarNumeroSessao = 11,
    ConfigurarInterfaceDeRede = 12,
    AssociarAssinatura = 13,
    AtualizarSoftwareSAT = 14,
    ExtrairLogs = 15,
    BloquearSAT = 16,
    DesbloquearSAT = 17,
    TrocarCodigoDeAtivacao = 18,
    ConsultarUltimaSessaoFiscal = 19
};

QString nomeDaFuncao(Funcao funcao);

// A session number as the device writes it: six digits with leading zeros.
QString textoDaSessao(int sessao);

// The answer code in five digits ("06000").
QString codigoDeRetorno(Funcao funcao, int detalhe);

// The device's text for an answer code.
QString mensagemPadrao(Funcao funcao, int detalhe);

// One answer of the device, as fields that are joined with "|".
struct Resposta {
    QStringList campos;
    // Kept for ConsultarNumeroSessao. Busy answers and the query's own are not.
    bool guardar = true;
    // Whether the command succeeded, for the device's log.
    bool sucesso = false;

    // numeroSessao|EEEEE|mensagem|cod|mensagemSEFAZ, with the device's own message.
    static Resposta simples(int sessao, Funcao funcao, int detalhe);
    static Resposta simples(int sessao, Funcao funcao, int detalhe, const QString& mensagem);
    // A refusal of a sale or a cancellation with a rejection code:
    // numeroSessao|EEEEE|CCCC|mensagem|cod|mensagemSEFAZ.
    static Resposta rejeicao(int sessao, Funcao funcao, int detalhe, int codigoRejeicao,
                             const QString& mensagem);

    QString texto() const { return campos.join(QLatin1Char('|')); }
};
