/*
 * Runs each device command for a serial number that the caller passes in. Every command first goes
 * through reserva. It refuses while a test run is reported or when the serial is blank, and it
 * stops when TTravaDoAparelho::tenta gives nothing for that serial. The command keeps the optional
 * that tenta returned until it finishes. It then points the TdmSAT driver at that serial under a
 * wait cursor, calls the driver and reports the outcome in message boxes on m_janela.
 */
#include "gui/cadastro/ComandosAparelho.h"

#include "common/Erro.h"
#include "config/HelperIni.h"
#include "gui/cadastro/CursorDeEspera.h"
#include "gui/widgets/Mensagens.h"
#include "sat/DataModuleSAT.h"
#include "sat/modulo/RelatorioStatus.h"

#include <QApplication>
#include <utility>

namespace
{

// ConsultarSAT counts as successful only with this return code. With any other code, the driver's
// message is shown as an error.
constexpr int kAparelhoLivre = 8000;
constexpr int kStatusOperacional = 10000;
constexpr int kSubComandoAtivar = 1;
constexpr int kUfSaoPaulo = 35;

QString cnpjSoftwareHouse()
{
    // When the configuration section has no such key, the software house CNPJ falls back to
    // kCnpjSwPadrao.
    return THelperIni::doLeString(ChavesIni::kSecaoConfiguracao, ChavesIni::kCnpjSw,
                                  ChavesIni::kCnpjSwPadrao);
}

QString configuracao(const QString& aChave)
{
    return THelperIni::doLeString(ChavesIni::kSecaoConfiguracao, aChave, QString());
}

} // namespace

const QString TComandosAparelho::kNenhumAparelho =
    QStringLiteral("Selecione um Aparelho gravado antes de executar o comando !");
const QString TComandosAparelho::kTesteEmAndamento =
    QStringLiteral("É necessário aguardar o fim do Teste dos Aparelhos !");
const QString TComandosAparelho::kTesteEnviado =
    QStringLiteral("Teste Fim a Fim enviado com sucesso !");
const QString TComandosAparelho::kTesteNaoEnviado =
    QStringLiteral("Não foi possível enviar o Teste Fim a Fim !");
const QString TComandosAparelho::kAparelhoEmUso =
    QStringLiteral("O Aparelho Série %1 está em uso por outro processo; tente de novo em "
                   "instantes !");

TComandosAparelho::TComandosAparelho(QWidget* aJanela, TdmSAT& aSat, Condicao aTesteEmAndamento)
    : m_janela(aJanela)
    , m_sat(aSat)
    , m_testeEmAndamento(std::move(aTesteEmAndamento))
{
}

bool TComandosAparelho::recusa(const QString& aNumeroSerie) const
{
    // When no callback was given, no test run is assumed.
    if (m_testeEmAndamento && m_testeEmAndamento()) {
        Mensagens::erro(m_janela, kTesteEmAndamento);
        return true;
    }
    // With an empty serial the set-up would fall back on whatever device it loaded last.
    if (aNumeroSerie.trimmed().isEmpty()) {
        Mensagens::erro(m_janela, kNenhumAparelho);
        return true;
    }
    return false;
}

std::optional<TTravaDoAparelho> TComandosAparelho::reserva(const QString& aNumeroSerie) const
{
    if (recusa(aNumeroSerie))
        return std::nullopt;
    // The optional is returned to the caller, which keeps it for the whole command instead of
    // letting it end here.
    std::optional<TTravaDoAparelho> trava = TTravaDoAparelho::tenta(aNumeroSerie);
    if (!trava)
        Mensagens::erro(m_janela, kAparelhoEmUso.arg(aNumeroSerie));
    return trava;
}

void TComandosAparelho::configura(const QString& aNumeroSerie)
{
    m_sat.doConfiguraSAT(aNumeroSerie);
}

void TComandosAparelho::doConsultaStatus(const QString& aNumeroSerie)
{
    const auto trava = reserva(aNumeroSerie);
    if (!trava)
        return;
    {
        // The inner block closes before any message box, so the wait cursor is gone by the time
        // the operator must respond.
        const TCursorDeEspera espera;
        configura(aNumeroSerie);
        m_sat.satDriver.ConsultarSAT();
    }
    // The answer is read back from the driver after the call, so it belongs to the ConsultarSAT
    // just made.
    const TSatResposta& resposta = m_sat.satDriver.Resposta();
    if (resposta.codigoDeRetorno != kAparelhoLivre) {
        Mensagens::erro(m_janela, resposta.mensagemRetorno);
        return;
    }
    // The operator has seen the device answer: coupons held back because its library crashed
    // on them may be tried again.
    try {
        // A failure here replaces the success box with the exception's message.
        m_sat.doAparelhoVerificado(aNumeroSerie);
    } catch (const EVorantis& e) {
        Mensagens::erro(m_janela, e.mensagem());
        return;
    }
    Mensagens::informacao(m_janela, resposta.mensagemRetorno);
}

void TComandosAparelho::doStatusOperacional(const QString& aNumeroSerie)
{
    const auto trava = reserva(aNumeroSerie);
    if (!trava)
        return;
    {
        const TCursorDeEspera espera;
        configura(aNumeroSerie);
        m_sat.satDriver.ConsultarStatusOperacional();
    }
    const TSatResposta& resposta = m_sat.satDriver.Resposta();
    // The driver reads the status only from a 10000 answer; any other leaves it cleared, and a
    // report of cleared values would read as a healthy, unblocked device.
    if (resposta.codigoDeRetorno != kStatusOperacional) {
        Mensagens::erro(m_janela, resposta.mensagemRetorno);
        return;
    }
    Mensagens::informacao(m_janela, relatorioDoStatus(m_sat.satDriver.Status()));
}

void TComandosAparelho::doTesteFimAFim(const QString& aNumeroSerie)
{
    const auto trava = reserva(aNumeroSerie);
    if (!trava)
        return;
    // A false result from doTesteFimAFim shows kTesteNaoEnviado. A thrown exception shows its own
    // message instead.
    bool enviado = false;
    try {
        const TCursorDeEspera espera;
        configura(aNumeroSerie);
        enviado = m_sat.doTesteFimAFim();
    } catch (const std::exception& e) {
        Mensagens::erro(m_janela, mensagemDe(e));
        return;
    }
    if (enviado)
        Mensagens::informacao(m_janela, kTesteEnviado);
    else
        Mensagens::erro(m_janela, kTesteNaoEnviado);
}

void TComandosAparelho::doExtraiLog(const QString& aNumeroSerie)
{
    const auto trava = reserva(aNumeroSerie);
    if (!trava)
        return;
    {
        const TCursorDeEspera espera;
        configura(aNumeroSerie);
    }
    // The file dialog comes after the set-up and outside the cursor, while the command keeps its
    // reservation. Cancelling returns an empty name, which ends the command without extracting.
    const QString arquivo =
        Mensagens::arquivoParaSalvar(m_janela, QString(), QStringLiteral("logSAT.txt"),
                                     QStringLiteral("Text file (*.txt)"), QStringLiteral("txt"));
    if (arquivo.isEmpty())
        return;
    const TCursorDeEspera espera;
    m_sat.satDriver.ExtrairLogs(arquivo);
}

void TComandosAparelho::doAtiva(const QString& aNumeroSerie)
{
    const auto trava = reserva(aNumeroSerie);
    if (!trava)
        return;
    QString resposta;
    {
        const TCursorDeEspera espera;
        configura(aNumeroSerie);
        // The driver is called with subcommand 1, the software house CNPJ and state code 35.
        // Whatever text the driver returns is shown as information, with no success test.
        resposta = m_sat.satDriver.AtivarSAT(kSubComandoAtivar, cnpjSoftwareHouse(), kUfSaoPaulo);
    }
    Mensagens::informacao(m_janela, resposta);
}

void TComandosAparelho::doAssociaAssinatura(const QString& aNumeroSerie)
{
    const auto trava = reserva(aNumeroSerie);
    if (!trava)
        return;
    // The cursor covers the whole method, and no message is shown afterwards, whatever the driver
    // did.
    const TCursorDeEspera espera;
    configura(aNumeroSerie);
    const QString assinatura = configuracao(ChavesIni::kAssinatura);
    // The two CNPJs are joined with no separator, the software house's first and the
    // establishment's second.
    const QString cnpjs = cnpjSoftwareHouse() + configuracao(ChavesIni::kCnpjEstabelecimento);
    m_sat.satDriver.AssociarAssinatura(cnpjs, assinatura);
}
