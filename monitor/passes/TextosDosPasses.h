#pragma once

#include "data/ReivindicacaoAntiga.h"

#include <QString>
#include <QStringList>

// Log lines that more than one pass writes.
namespace TextosDosPasses
{

inline const QString kCarregandoAparelhos = QStringLiteral("Carregando Aparelhos SAT ...");
inline const QString kGravandoDados = QStringLiteral("Gravando dados ...");
inline const QString kAcumulandoTentativas = QStringLiteral("Acumulando tentativas ...");
inline const QString kAguardandoAparelhos =
    QStringLiteral("Aparelhos afastados; a venda aguarda sem contar tentativa ...");

inline QString aparelhoOcupado(const QString& aNumeroSerie)
{
    return QStringLiteral("Aparelho Série ") + aNumeroSerie + QStringLiteral(" ocupado ...");
}

// The device's lock is held by another user: another process's pass or worker, a device test
// run or a command of the registry.
inline QString aparelhoEmUso(const QString& aNumeroSerie)
{
    return QStringLiteral("Aparelho Série ") + aNumeroSerie +
           QStringLiteral(" em uso por outro processo ...");
}

// aDescricao: "Venda 123" or "Cancelamento da Venda 123".
inline QString emOutroMonitor(const QString& aDescricao)
{
    return aDescricao + QStringLiteral(" em andamento em outro monitor ...");
}

inline QString consultandoSessao(const QString& aNumeroSerie, qint32 aSessao,
                                 const QString& aDescricao)
{
    return QStringLiteral("Consultando no Aparelho Série %1 a sessão %2 (%3) ...")
        .arg(aNumeroSerie)
        .arg(aSessao)
        .arg(aDescricao);
}

inline QString recuperado(const QString& aDescricao, const QString& aNumeroSerie, qint32 aSessao)
{
    return QStringLiteral("%1 autorizada pelo Aparelho Série %2: resultado recuperado da sessão "
                          "%3 ...")
        .arg(aDescricao, aNumeroSerie)
        .arg(aSessao);
}

inline QString naoRecebido(const QString& aDescricao, const QString& aNumeroSerie)
{
    return QStringLiteral("%1 não chegou ao Aparelho Série %2; volta para a fila ...")
        .arg(aDescricao, aNumeroSerie);
}

// Why a claim whose session the device forgot stays: its last sale or cancellation was not sent
// from here before the claim, so it cannot tell whether the claim reached it.
inline QString ultimaSessaoAlheia(qint32 aSessao, qint32 aUltima)
{
    return QStringLiteral("o aparelho não conhece mais a sessão %1 e a última sessão fiscal dele "
                          "(%2) não é de um cupom reservado antes deste; confira no aparelho se o "
                          "cupom foi emitido")
        .arg(aSessao)
        .arg(aUltima);
}

// Why a claim stays although the device authorised its session: what it kept there is another
// coupon.
inline QString outroDocumento(qint32 aSessao, const QString& aDiferencas)
{
    return QStringLiteral("o aparelho autorizou na sessão %1 outro cupom (%2)")
        .arg(aSessao)
        .arg(aDiferencas);
}

// A claim open far longer than any device call: its owner hung, or no longer drives the device.
inline QString reivindicacaoAntiga(const TReivindicacaoAntiga& aAntiga)
{
    const QString dono =
        aAntiga.dono.isEmpty() ? QStringLiteral("desligada do banco") : aAntiga.dono;
    const QString aparelho =
        aAntiga.donoDoAparelho.isEmpty()
            ? QStringLiteral("nenhum monitor renova a posse do aparelho")
            : QStringLiteral("o aparelho é conduzido por ") + aAntiga.donoDoAparelho;
    return QStringLiteral("%1 está reservada há %2 min para o Aparelho Série %3 (sessão %4) pela "
                          "conexão %5 (%6) e segue sem desfecho; %7")
        .arg(aAntiga.descricao)
        .arg(aAntiga.minutos)
        .arg(aAntiga.numeroSerie)
        .arg(aAntiga.sessao)
        .arg(aAntiga.conexao)
        .arg(dono, aparelho);
}

inline QString semResposta(const QString& aDescricao, const QString& aNumeroSerie,
                           const QString& aMotivo)
{
    return QStringLiteral("%1 aguarda a resposta do Aparelho Série %2 e não será enviada de "
                          "novo antes dela: ")
               .arg(aDescricao, aNumeroSerie) +
           aMotivo;
}

inline QString falhasDaBiblioteca(const QString& aNumeroSerie, qint32 aFalhas,
                                  const QString& aDescricao)
{
    return QStringLiteral("A biblioteca do Aparelho Série %1 falhou %2 vezes com a %3; o aparelho "
                          "não será chamado para ela até que o operador o verifique no Cadastro "
                          "de SAT !")
        .arg(aNumeroSerie)
        .arg(aFalhas)
        .arg(aDescricao);
}

// A device set aside (Tdm::doQuarentenaDoAparelho) is not called until its time is over. Its reason
// was logged when it was set aside, and stays in TB_QUARENTENA_APARELHO.
inline QString emQuarentena(const QString& aNumeroSerie, qint32 aSegundos)
{
    return QStringLiteral("Aparelho Série %1 em quarentena por mais %2 s ...")
        .arg(aNumeroSerie)
        .arg(aSegundos);
}

// A device with an unresolved claim takes no new work until that claim is resolved.
inline QString aparelhoPendente(const QString& aNumeroSerie, qint32 aSessao)
{
    return QStringLiteral("Aparelho Série %1 aguarda a resolução da sessão %2 e não recebe outro "
                          "cupom antes dela ...")
        .arg(aNumeroSerie)
        .arg(aSessao);
}

// Another monitor's live lease holds the device: only that monitor sends to it, probes it or
// recovers its claims, until it lets the lease run out.
inline QString deOutroMonitor(const QString& aNumeroSerie, const QString& aDono, qint32 aSegundos)
{
    return QStringLiteral("Aparelho Série %1 é conduzido por outro monitor (%2; posse por mais %3 "
                          "s) e não recebe cupom deste ...")
        .arg(aNumeroSerie, aDono)
        .arg(aSegundos);
}

// This monitor took the device over from one that stopped renewing its lease.
inline QString aparelhoAssumido(const QString& aNumeroSerie, const QString& aDonoAnterior)
{
    return QStringLiteral("Aparelho Série %1 assumido por este monitor: o monitor anterior (%2) "
                          "deixou a posse vencer ...")
        .arg(aNumeroSerie, aDonoAnterior);
}

inline QString postoEmQuarentena(const QString& aNumeroSerie, qint32 aSegundos)
{
    return QStringLiteral("Aparelho Série %1 fica em quarentena por %2 s; os outros aparelhos "
                          "atendem a fila ...")
        .arg(aNumeroSerie)
        .arg(aSegundos);
}

// The one line of a failure: the layers' bracketed contexts and the reason joined on one line,
// so that no line of the log ends in ": " and every failure line names its reason.
inline QString umaLinha(const QString& aMensagem)
{
    QString texto = aMensagem;
    texto.replace(QStringLiteral(": \r\n"), QStringLiteral(": "));
    texto.replace(QStringLiteral(":\r\n"), QStringLiteral(": "));
    texto = texto.trimmed();
    if (texto.isEmpty() || texto.endsWith(QLatin1Char(':')))
        texto += QStringLiteral(" falha sem descrição");
    return texto;
}

// The message stored in a row that the device authorised but that could not take all of its
// results; the names of the columns left out follow it.
inline QString autorizadoEmPartes(const QString& aNumeroSerie, const QString& aChave)
{
    return QStringLiteral(
               "Autorizado pelo Aparelho Série %1 com a chave %2; parte do resultado não "
               "coube no cupom")
        .arg(aNumeroSerie, aChave);
}

inline QString autorizadoSemResultado(const QString& aNumeroSerie, const QString& aChave,
                                      const QStringList& aNaoGravados, const QString& aMotivo)
{
    return QStringLiteral("O Aparelho Série %1 autorizou o cupom de chave %2, gravado como "
                          "finalizado sem %3: ")
               .arg(aNumeroSerie, aChave, aNaoGravados.join(QStringLiteral(", "))) +
           aMotivo;
}

inline QString falhaNaCopia(const QString& aMotivo)
{
    return QStringLiteral("Cupom autorizado; a cópia do documento não foi gravada: ") + aMotivo;
}

} // namespace TextosDosPasses
