#include "common/Erro.h"
#include "common/OpcoesDoPrograma.h"
#include "tools/pdv/Argumentos.h"
#include "tools/pdv/Carga.h"
#include "tools/pdv/Documento.h"
#include "tools/pdv/PontoDeVenda.h"
#include "tools/pdv/Progresso.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <atomic>
#include <csignal>
#include <cstdio>

namespace
{

enum Saida { kFinalizado = 0, kComErro = 1, kTempoEsgotado = 2, kFalha = 3 };

std::atomic<bool> g_parar{false};

const QString kSemAparelho = QStringLiteral(
    "vorantis-pdv: o banco de dados não tem nenhum aparelho SAT cadastrado e ativo, por isso o "
    "Vorantis não pôde atender o cupom: cadastre um aparelho na janela \"Cadastro de SAT\" (ou, "
    "para experimentar, rode ./scripts/run, que prepara um aparelho emulado num banco sem "
    "aparelhos) e envie o cupom de novo\n");

void aoInterromper(int)
{
    g_parar = true;
    // A second Ctrl-C ends the program at once.
    std::signal(SIGINT, SIG_DFL);
}

void escreve(std::FILE* aSaida, const QString& aTexto)
{
    const QByteArray bytes = aTexto.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), aSaida);
    std::fflush(aSaida);
}

int falha(const QString& aMensagem)
{
    escreve(stderr, QStringLiteral("vorantis-pdv: ") + aMensagem.simplified() + u'\n');
    return kFalha;
}

int umCupom(const TArgumentosPdv& a)
{
    TPedido pedido;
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
    TPontoDeVenda pdv;
    pdv.conecta();
    const qint32 id = pdv.insere(pedido);
    escreve(stdout, QStringLiteral("Cupom %1 na fila (ID %2), aguardando o Vorantis ...\n")
                        .arg(pedido.venda)
                        .arg(id));
    const auto resultado = pdv.aguarda(id, std::chrono::seconds(a.esperarS));
    if (!resultado) {
        escreve(stderr, QStringLiteral("vorantis-pdv: sem resultado em %1 s; o cupom ID %2 "
                                       "continua na fila\n")
                            .arg(a.esperarS)
                            .arg(id));
        return kTempoEsgotado;
    }
    escreve(stdout,
            QStringLiteral("STATUS_CUPOM: %1\nNUMERO_CUPOM: %2\nCHAVE: %3\n"
                           "NUMERO_SERIE_SAT: %4\nCODIGO_RETORNO: %5\nMENSAGEM: %6\n")
                .arg(resultado->statusCupom)
                .arg(resultado->numeroCupom)
                .arg(resultado->chave)
                .arg(resultado->serie)
                .arg(resultado->retorno)
                // The server's messages may span lines; one line keeps the output parseable.
                .arg(resultado->mensagem.simplified()));
    if (resultado->statusCupom == QStringLiteral("F"))
        return kFinalizado;
    const std::optional<bool> temAparelho = pdv.temAparelhoAtivo();
    if (temAparelho && !*temAparelho)
        escreve(stderr, kSemAparelho);
    return kComErro;
}

void gravaLatencias(const QString& aArquivo, const QList<double>& aLatencias)
{
    QFile arquivo(aArquivo);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EVorantis(aArquivo + QStringLiteral(": não foi possível gravar"));
    for (double ms : aLatencias)
        arquivo.write(QByteArray::number(ms, 'f', 3) + '\n');
}

int carga(const TArgumentosPdv& a)
{
    TOpcoesCarga opcoes;
    opcoes.vendas = a.vendas;
    opcoes.caixas = a.caixas;
    opcoes.esperarS = a.esperarS;
    opcoes.pausaMaximaMs = a.pausaMaximaMs;
    if (!a.arquivo.isEmpty())
        opcoes.documento = leDocumento(a.arquivo);
    // Refuses a wrong connection before any station starts.
    TPontoDeVenda().conecta();

    std::signal(SIGINT, aoInterromper);
    TResumo resumo;
    TProgresso progresso(stderr, a.vendas);
    const double segundos =
        executaCarga(opcoes, g_parar, resumo, [&](int aFeitas) { progresso.mostra(aFeitas); });
    progresso.termina();
    if (g_parar)
        escreve(stderr, QStringLiteral("Interrompido: resumo das vendas já inseridas.\n"));
    escreve(stdout, resumo.texto(a.vendas, segundos));
    if (!a.arquivoLatencias.isEmpty())
        gravaLatencias(a.arquivoLatencias, resumo.latencias());
    return kFinalizado;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication aplicacao(argc, argv);
    if (const auto resposta = OpcoesDoPrograma::resposta(
            aplicacao.arguments(), QStringLiteral("vorantis-pdv"), textoDeUso())) {
        escreve(stdout, *resposta);
        return kFinalizado;
    }
    TArgumentosPdv argumentos;
    try {
        argumentos = leArgumentos(aplicacao.arguments().mid(1));
    } catch (const EUso& e) {
        // Without arguments the usage is the answer; otherwise one line says what is wrong.
        if (aplicacao.arguments().size() <= 1)
            escreve(stderr, textoDeUso());
        else
            escreve(stderr, QStringLiteral("vorantis-pdv: ") + e.mensagem() + u'\n');
        return kFalha;
    }
    try {
        if (argumentos.comando == TArgumentosPdv::Comando::Carga)
            return carga(argumentos);
        return umCupom(argumentos);
    } catch (const std::exception& e) {
        return falha(mensagemDe(e));
    }
}
