/*
 * Talks to a device's library through a child host process: each public call encodes one request,
 * writes it as a frame and waits for one reply frame before returning. troca is the only path for
 * every exchange. espera then turns library failures and refusals into exceptions and checks that
 * the reply is of the kind the request expects. A write failure, a timeout, a closed stream or an
 * unreadable frame marks the object broken, and every later troca throws EAparelhoQuebrado without
 * touching the process.
 */
#include "sat/driver/HospedeiroSat.h"

#include "sat/driver/SatErro.h"

#include <QFile>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace QuadroHospedeiro;

namespace
{

// The host gets one argument, the crash-report folder, and both paths go in the file system's
// encoding (QFile::encodeName); a start failure becomes ESatErro naming the device and the
// program.
TProcessoFilho iniciaHospedeiro(const TIsolamento& aIsolamento)
{
    try {
        return TProcessoFilho(QFile::encodeName(aIsolamento.programa).toStdString(),
                              {QFile::encodeName(aIsolamento.pastaDeRelatorios).toStdString()});
    } catch (const std::runtime_error& e) {
        throw ESatErro(u"Não foi possível iniciar o processo do Aparelho Série %1 (%2): %3"_s.arg(
            aIsolamento.numeroSerie, aIsolamento.programa, QString::fromLocal8Bit(e.what())));
    }
}

// Failures are checked before the expected type. A FalhaDaBiblioteca becomes the same
// FalhaBibliotecaSat raised in-process, and a PedidoInvalido becomes ESatErro. A reply of another
// kind, such as Liberado answering a Chamada, also becomes ESatErro. The returned reference points
// into aResposta, so callers use it within the same full expression.
template <class Tipo> const Tipo& espera(const Resposta& aResposta)
{
    if (const auto* falha = std::get_if<FalhaDaBiblioteca>(&aResposta))
        throw FalhaBibliotecaSat(falha->tipo, falha->funcao, falha->detalhe);
    if (const auto* invalido = std::get_if<PedidoInvalido>(&aResposta))
        throw ESatErro(u"O processo do aparelho recusou o pedido: "_s +
                       QString::fromStdString(invalido->motivo));
    if (const auto* esperada = std::get_if<Tipo>(&aResposta))
        return *esperada;
    throw ESatErro(u"O processo do aparelho deu uma resposta de outro pedido"_s);
}

} // namespace

THospedeiroSat::THospedeiroSat(const TIsolamento& aIsolamento)
    : m_isolamento(aIsolamento)
    , m_processo(iniciaHospedeiro(aIsolamento))
{
}

std::uint32_t THospedeiroSat::vincula(const Vinculo& aVinculo)
{
    return espera<Vinculado>(troca(aVinculo, u"carregar a biblioteca"_s)).exportadas;
}

void THospedeiroSat::libera()
{
    espera<Liberado>(troca(Liberacao{}, u"liberar a biblioteca"_s));
}

std::string THospedeiroSat::chama(const Chamada& aChamada)
{
    return espera<RespostaDaBiblioteca>(
               troca(aChamada, QString::fromLatin1(nomeDaFuncao(aChamada.funcao))))
        .texto;
}

Resposta THospedeiroSat::troca(const Pedido& aPedido, const QString& aOperacao)
{
    if (m_quebrado)
        throw EAparelhoQuebrado(
            u"O processo do Aparelho Série %1 já foi encerrado"_s.arg(m_isolamento.numeroSerie));
    // One deadline covers both reads, header and body, so a slow body cannot stretch the time
    // limit.
    const auto prazo = std::chrono::steady_clock::now() + m_isolamento.tempoLimite;
    const auto terminou = [&] {
        falha(u"O processo do Aparelho Série %1 terminou durante %2 (%3)"_s.arg(
            m_isolamento.numeroSerie, aOperacao, QString::fromStdString(m_processo.encerra())));
    };
    // A failed write means the host's input is closed; terminou ends the process, puts what
    // encerra reports into the message and marks the object broken.
    if (!m_processo.escreve(emQuadro(codifica(aPedido))))
        terminou();

    char cabecalho[kTamanhoCabecalho];
    TProcessoFilho::Leitura leitura = m_processo.le(cabecalho, sizeof cabecalho, prazo);
    std::string corpo;
    try {
        // The body is read only after a whole four-byte header. tamanhoDoCorpo throws
        // QuadroInvalido for a length above kMaiorQuadro before corpo is sized from it.
        if (leitura == TProcessoFilho::Leitura::Completa) {
            corpo.resize(tamanhoDoCorpo(std::string_view(cabecalho, sizeof cabecalho)));
            leitura = m_processo.le(corpo.data(), corpo.size(), prazo);
        }
        // Prazo can come from either read. The process is killed and the object broken before
        // throwing, since a late reply would no longer pair with its request.
        if (leitura == TProcessoFilho::Leitura::Prazo) {
            m_processo.encerra();
            m_quebrado = true;
            throw EAparelhoSemResposta(
                u"O Aparelho Série %1 não respondeu a %2 em %3 segundos; o processo do "
                "aparelho foi encerrado"_s.arg(m_isolamento.numeroSerie, aOperacao)
                    .arg(std::chrono::duration_cast<std::chrono::seconds>(m_isolamento.tempoLimite)
                             .count()));
        }
        // Fim: the host closed its output before a whole frame arrived, in the header or in the
        // body.
        if (leitura == TProcessoFilho::Leitura::Fim)
            terminou();
        // leResposta throws QuadroInvalido for a body it cannot parse; a zero-length body fails at
        // its first byte.
        return leResposta(corpo);
    } catch (const QuadroInvalido& e) {
        // The stream is out of step, so the process is ended before falha marks the object broken
        // and throws.
        m_processo.encerra();
        falha(u"O processo do Aparelho Série %1 respondeu fora do formato a %2 (%3); o processo "
              "foi encerrado"_s.arg(m_isolamento.numeroSerie, aOperacao,
                                    QString::fromLatin1(e.what())));
    }
}

// The flag is set before throwing, so quebrado() reports it and every later troca refuses at once.
void THospedeiroSat::falha(const QString& aMotivo)
{
    m_quebrado = true;
    throw EAparelhoQuebrado(aMotivo);
}
