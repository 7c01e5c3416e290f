/*
 * Times one library call and reports it to the process's monitor figures. Construction counts the
 * call as started. respondeu or falhou counts it as ended, with its outcome, its duration in
 * nanoseconds and the wall time in milliseconds; the destructor does so only when neither ran. An
 * answer is classed from its return code alone, a failure from the exception's type.
 */
#include "sat/driver/MedicaoDaChamada.h"

#include "common/Relogio.h"
#include "sat/driver/SatErro.h"

#include <charconv>
#include <string_view>

namespace
{

// A code counted as Ok although it is not a multiple of 1000.
constexpr int kCsrGerado = 4006;

} // namespace

TMedicaoDaChamada::TMedicaoDaChamada(const QString& aAparelho, const QString& aFuncao)
    : m_aparelho(aAparelho)
    , m_funcao(aFuncao)
{
    TMetricasDoMonitor::doProcesso().chamadaIniciada(m_aparelho);
    // The clock starts after chamadaIniciada, so the monitor's own work is not part of the
    // duration.
    m_inicio = std::chrono::steady_clock::now();
}

TMedicaoDaChamada::~TMedicaoDaChamada()
{
    if (m_concluida)
        return;
    try {
        conclui(TDesfechoDaChamada::Erro);
    } catch (...) {
        // Out of memory for a new series: the call goes uncounted rather than end the process.
    }
}

void TMedicaoDaChamada::respondeu(const std::string& aResposta)
{
    conclui(desfechoDaResposta(aResposta));
}

void TMedicaoDaChamada::falhou(const std::exception_ptr& aFalha)
{
    conclui(desfechoDaFalha(aFalha));
}

void TMedicaoDaChamada::conclui(TDesfechoDaChamada aDesfecho)
{
    const auto duracao = std::chrono::steady_clock::now() - m_inicio;
    // Set before the metrics call, so that if the call throws, the destructor does not count the
    // call again.
    m_concluida = true;
    TMetricasDoMonitor::doProcesso().chamadaConcluida(
        m_aparelho, m_funcao, aDesfecho,
        std::chrono::duration_cast<std::chrono::nanoseconds>(duracao).count(), Relogio::agoraMs());
}

// The code is the answer's second field, before the text is decoded: its digits are ASCII in
// every encoding a device uses.
TDesfechoDaChamada TMedicaoDaChamada::desfechoDaResposta(const std::string& aResposta)
{
    const std::string_view resposta(aResposta);
    const auto inicio = resposta.find('|');
    if (inicio == std::string_view::npos)
        return TDesfechoDaChamada::Erro;
    const std::string_view campo = resposta.substr(inicio + 1);
    int codigo = 0;
    // Example: "12|6000|x" leaves field "6000|x"; from_chars stops at the '|' and 6000 gives Ok.
    // "12|6000x" (stops at 'x'), "12||" (no digits) and "12|-6000" (not positive) give Erro.
    const auto [fim, erro] = std::from_chars(campo.data(), campo.data() + campo.size(), codigo);
    const bool inteiro = erro == std::errc() && fim != campo.data() &&
                         (fim == campo.data() + campo.size() || *fim == '|');
    if (inteiro && codigo > 0 && (codigo % 1000 == 0 || codigo == kCsrGerado))
        return TDesfechoDaChamada::Ok;
    return TDesfechoDaChamada::Erro;
}

TDesfechoDaChamada TMedicaoDaChamada::desfechoDaFalha(const std::exception_ptr& aFalha)
{
    // A null pointer counts as Erro.
    try {
        if (aFalha)
            std::rethrow_exception(aFalha);
    } catch (const EAparelhoSemResposta&) {
        return TDesfechoDaChamada::TempoEsgotado;
    } catch (const EAparelhoQuebrado&) {
        return TDesfechoDaChamada::Queda;
    } catch (...) {
        return TDesfechoDaChamada::Erro;
    }
    return TDesfechoDaChamada::Erro;
}
