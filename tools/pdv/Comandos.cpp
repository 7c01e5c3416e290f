/*
 * Runs the point-of-sale commands on one of two roads. When the arguments carry an HTTP
 * destination, the coupon goes through the front's API; otherwise a row is inserted straight into
 * the coupon table and waited on. A single coupon is built from the arguments by pedidoDe and
 * handed to pelaApi or pelaTabela, and both report the queued id and then the result or the
 * timeout through Saida. The load command first checks that the chosen road answers, then calls
 * the caller's start hook, and only then runs the batch. The HTTP helpers block on a local
 * QEventLoop until their callback quits it.
 */
#include "tools/pdv/Comandos.h"

#include "common/Erro.h"
#include "tools/pdv/Carga.h"
#include "tools/pdv/CargaPelaApi.h"
#include "tools/pdv/CupomPelaApi.h"
#include "tools/pdv/Documento.h"
#include "tools/pdv/PontoDeVenda.h"
#include "tools/pdv/Progresso.h"
#include "tools/pdv/Saida.h"

#include <QDateTime>
#include <QEventLoop>

namespace
{

// Printed to stderr after a coupon ends without the finished code, but only when the database
// answers that it has no active device.
const QString kSemAparelho = QStringLiteral(
    "vorantis-pdv: o banco de dados não tem nenhum aparelho SAT cadastrado e ativo, por isso o "
    "Vorantis não pôde atender o cupom: cadastre um aparelho na janela \"Cadastro de SAT\" (ou, "
    "para experimentar, rode ./scripts/run, que prepara um aparelho emulado num banco sem "
    "aparelhos) e envie o cupom de novo\n");

TPedido pedidoDe(const TArgumentosPdv& a)
{
    TPedido pedido;
    // Only the cancel command gives "C"; every other command that reaches here is queued as a
    // sale, "V".
    pedido.tipo =
        a.comando == TArgumentosPdv::Comando::Cancela ? QStringLiteral("C") : QStringLiteral("V");
    pedido.documento = leDocumento(a.arquivo);
    pedido.caixa = a.caixa;
    pedido.serie = a.serie;
    // Month, day and time to the second: at most 1231235959, which a point of sale's INTEGER
    // column takes.
    pedido.venda = a.venda.isEmpty()
                       ? QDateTime::currentDateTime().toString(QStringLiteral("MMddHHmmss"))
                       : a.venda;
    return pedido;
}

// Blocks on the table road. It inserts the row, prints its id, then waits up to esperarS seconds
// for the server to fill it in.
int pelaTabela(const TArgumentosPdv& a, const TPedido& aPedido)
{
    TPontoDeVenda pdv(aPedido.caixa);
    pdv.conecta();
    const qint32 id = pdv.insere(aPedido);
    Saida::naFila(aPedido.venda, id);
    const auto resultado = pdv.aguarda(id, std::chrono::seconds(a.esperarS));
    // With no result within the wait, the coupon is left in the table and the id is printed along
    // with the wait that was given.
    if (!resultado) {
        Saida::semResultado(a.esperarS, id);
        return Saida::kTempoEsgotado;
    }
    const int codigo = Saida::resultado(*resultado);
    if (codigo == Saida::kFinalizado)
        return codigo;
    // An empty optional means the check itself could not answer, so the hint is printed only on a
    // definite false.
    const std::optional<bool> temAparelho = pdv.temAparelhoAtivo();
    if (temAparelho && !*temAparelho)
        Saida::escreve(stderr, kSemAparelho);
    return codigo;
}

int pelaApi(const TArgumentosPdv& a, const TPedido& aPedido)
{
    TApiDeCupons api(*a.http, a.token.toLatin1());
    TCupomPelaApi cupom(api);
    TFimDoCupom fim;
    // The callbacks run from this loop. The end callback records the outcome and quits the loop,
    // so exec returns once the coupon is finished, timed out or failed.
    QEventLoop laco;
    cupom.envia(
        aPedido, std::chrono::seconds(a.esperarS),
        [&](qint32 aId) { Saida::naFila(aPedido.venda, aId); },
        [&](const TFimDoCupom& aFim) {
            fim = aFim;
            laco.quit();
        });
    laco.exec();
    switch (fim.tipo) {
    case TFimDoCupom::Tipo::Resultado:
        return Saida::resultado(fim.resultado);
    case TFimDoCupom::Tipo::TempoEsgotado:
        Saida::semResultado(a.esperarS, fim.id);
        return Saida::kTempoEsgotado;
    // A failure leaves the switch and takes the common failure exit below, which prints the
    // one-line message.
    case TFimDoCupom::Tipo::Falha:
        break;
    }
    return Saida::falha(fim.mensagem);
}

// Refuses a wrong token or address before any station starts.
void verificaApi(const TArgumentosPdv& a)
{
    TApiDeCupons api(*a.http, a.token.toLatin1());
    QString falha;
    QEventLoop laco;
    api.verificaAcesso([&](const QString& aFalha) {
        falha = aFalha;
        laco.quit();
    });
    laco.exec();
    // An empty text from the callback means the token and address were accepted.
    if (!falha.isEmpty())
        throw EVorantis(falha);
}

} // namespace

namespace Comandos
{

int umCupom(const TArgumentosPdv& a)
{
    const TPedido pedido = pedidoDe(a);
    // Whether an HTTP destination is present is the only thing that picks the road.
    return a.http ? pelaApi(a, pedido) : pelaTabela(a, pedido);
}

int carga(const TArgumentosPdv& a, const std::function<void()>& aAoComecar,
          const std::atomic<bool>& aParar)
{
    TOpcoesCarga opcoes;
    opcoes.vendas = a.vendas;
    opcoes.caixas = a.caixas;
    opcoes.esperarS = a.esperarS;
    opcoes.pausaMaximaMs = a.pausaMaximaMs;
    // With no file given, the options keep their default-constructed document.
    if (!a.arquivo.isEmpty())
        opcoes.documento = leDocumento(a.arquivo);
    // The road is tried before aAoComecar, so an exception raised here ends the command before the
    // hook runs and before any sale.
    if (a.http)
        verificaApi(a);
    else
        TPontoDeVenda().conecta();
    aAoComecar();

    TResumo resumo;
    TProgresso progresso(stderr, a.vendas);
    const auto aoAvancar = [&](int aFeitas) {
        progresso.mostra(aFeitas);
    };
    // Both runners fill resumo, report each step through aoAvancar, and return the seconds that
    // are handed to the summary text.
    const double segundos =
        a.http ? executaCargaPelaApi(opcoes, *a.http, a.token.toLatin1(), aParar, resumo, aoAvancar)
               : executaCarga(opcoes, aParar, resumo, aoAvancar);
    progresso.termina();
    // aParar is read again after the run: if it is set, the summary covers only the sales already
    // inserted.
    if (aParar)
        Saida::escreve(stderr, QStringLiteral("Interrompido: resumo das vendas já inseridas.\n"));
    Saida::escreve(stdout, resumo.texto(a.vendas, segundos));
    if (!a.arquivoLatencias.isEmpty())
        Saida::gravaLatencias(a.arquivoLatencias, resumo.latencias());
    // The load command returns the finished code whenever it gets this far; the outcome of each
    // sale is in the summary.
    return Saida::kFinalizado;
}

} // namespace Comandos
