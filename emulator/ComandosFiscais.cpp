/*
 * Implements Aparelho's fiscal commands: sending a sale, the end-to-end test, and cancelling the
 * last sale. Each command runs a fixed sequence of checks (activation code, activation, blocking
 * state, AC link, size) and answers the first one that fails. It then parses and validates the XML
 * and emits through Emissao. Only after emission succeeds does it commit the consumed nCFe, the
 * last sale, the last CFe's key and time, and the answer text as respostaFiscal. The Rejeicao
 * exceptions thrown during emission become refusal or rejection answers. The test emits with nCFe
 * 0 and leaves m_estado unchanged.
 */
#include "Aparelho.h"
#include "ChavesEmulador.h"
#include "Emissao.h"
#include "Leiaute.h"
#include "NoXml.h"
#include "Rejeicao.h"

namespace
{

// 1500 KiB, that is 1,536,000 bytes; a larger document is refused before it is parsed.
constexpr qsizetype tamanhoMaximo = 1500 * 1024;
// 1800 seconds between a sale's emission and its cancellation.
constexpr qint64 prazoCancelamentoS = 30 * 60;

// The refusal a blocked device gives, by operating state; 0 when it is not blocked.
int detalheDoBloqueio(int estadoOperacao, Funcao funcao)
{
    // States 1 and 4 share codes. For example, state 2 gives 6 for a sale and 3 for any other
    // function.
    const bool venda = funcao == Funcao::EnviarDadosVenda;
    switch (estadoOperacao) {
    case 1:
    case 4:
        return venda ? 7 : 4;
    case 2:
        return venda ? 6 : 3;
    case 3:
        return venda ? 8 : 5;
    default:
        return 0;
    }
}

// Strips a leading "CFe" in any case, so "cfe123" and "123" compare equal.
QString semPrefixo(const QString& chave)
{
    return chave.startsWith(QStringLiteral("CFe"), Qt::CaseInsensitive) ? chave.mid(3) : chave;
}

// The positional fields of a successful answer: session, return code, "0000", message, two empty
// fields, the base64 XML, timestamp, "CFe" plus the key, total value, recipient document and QR
// code signature.
Resposta autorizada(int sessao, Funcao funcao, const Emitido& emitido)
{
    Resposta r;
    r.campos = QStringList{textoDaSessao(sessao),
                           codigoDeRetorno(funcao, 0),
                           QStringLiteral("0000"),
                           mensagemPadrao(funcao, 0),
                           QString(),
                           QString(),
                           QString::fromLatin1(emitido.xml.toBase64()),
                           emitido.timeStamp,
                           QStringLiteral("CFe") + emitido.chave,
                           emitido.vCFe,
                           emitido.destDocumento,
                           emitido.assinaturaQRCODE};
    r.sucesso = true;
    return r;
}

} // namespace

Resposta Aparelho::enviarDadosVenda(int sessao, const QString& codigo, const QByteArray& dados)
{
    const Funcao f = Funcao::EnviarDadosVenda;
    // The programmed refusal comes before every other check, even the activation code. Its value
    // holds the function in the thousands and the detail below them: 6010 answers as Funcao(6)
    // with detail 10, or as a rejection when codigoRejeicao is set.
    if (m_config.recusarVenda > 0) {
        m_motivo = QStringLiteral("recusa programada em RECUSAR_VENDA");
        const int codigoRecusa = m_config.recusarVenda;
        const Funcao faixa = Funcao(codigoRecusa / 1000);
        if (m_config.codigoRejeicao > 0)
            return Resposta::rejeicao(sessao, faixa, codigoRecusa % 1000, m_config.codigoRejeicao,
                                      mensagemPadrao(faixa, codigoRecusa % 1000));
        return Resposta::simples(sessao, faixa, codigoRecusa % 1000);
    }
    if (!codigoConfere(codigo))
        return recusa(sessao, f, 1, QString());
    if (!ativado())
        return recusa(sessao, f, 2, QString());
    if (const int bloqueio = detalheDoBloqueio(m_estado.estadoOperacao, f))
        return recusa(sessao, f, bloqueio, QString());
    if (m_config.assinaturaAC.isEmpty())
        return recusa(sessao, f, 3, QString());
    if (dados.size() > tamanhoMaximo)
        return recusa(sessao, f, 5, QStringLiteral("%1 bytes").arg(dados.size()));

    // The number is only read here; tomaNCFe consumes it after emiteVenda succeeds, so a rejected
    // sale does not advance the numbering.
    const int nCFe = m_estado.proximoNCFe;
    try {
        const Emitido emitido = emiteVenda(dados, nCFe);
        m_estado.tomaNCFe();
        UltimaVenda venda;
        venda.chave = emitido.chave;
        venda.emissao = agora();
        venda.vCFe = emitido.vCFe;
        venda.ie = m_ultimoIE;
        venda.destTag = emitido.destTag;
        venda.destDocumento = emitido.destDocumento;
        m_estado.ultimaVenda = venda;
        m_estado.ultimoCFe = emitido.chave;
        m_estado.dhUltimoCFe = venda.emissao;
        Resposta r = autorizada(sessao, f, emitido);
        m_estado.respostaFiscal = r.texto();
        return r;
    } catch (const Rejeicao& rejeicao) {
        m_motivo = rejeicao.mensagem;
        // A signAC or software house mismatch answers detail 4 with no rejection code; every other
        // rejection answers detail 10 with its code and message.
        if (rejeicao.codigo == vinculacaoNaoConfere)
            return Resposta::simples(sessao, f, 4);
        return Resposta::rejeicao(sessao, f, 10, rejeicao.codigo, rejeicao.mensagem);
    }
}

// Throws Rejeicao on any failure, with 1999 when parsing fails. infCFe, ide and emit are
// dereferenced without checks, so verificaVenda must reject documents that lack them.
Emitido Aparelho::emiteVenda(const QByteArray& dados, int nCFe)
{
    QString erro;
    const std::optional<NoXml> cfe = NoXml::le(dados, &erro);
    if (!cfe)
        throw Rejeicao{1999, QStringLiteral("Rejeição: ") + erro};
    Leiaute::verificaVenda(*cfe, m_config.versaoLayout.toDouble());
    const NoXml& infCFe = *cfe->filho(QStringLiteral("infCFe"));
    const NoXml& ide = *infCFe.filho(QStringLiteral("ide"));
    const NoXml& grupoEmit = *infCFe.filho(QStringLiteral("emit"));
    // signAC is always compared; the software house CNPJ is compared only when one is configured.
    if (ide.textoDe(QStringLiteral("signAC")) != m_config.assinaturaAC ||
        (!m_config.cnpjSoftwareHouse.isEmpty() &&
         ide.textoDe(QStringLiteral("CNPJ")) != m_config.cnpjSoftwareHouse))
        throw Rejeicao{vinculacaoNaoConfere,
                       QStringLiteral("signAC ou CNPJ da software house difere do associado")};
    if (grupoEmit.textoDe(QStringLiteral("CNPJ")) != m_config.cnpjContribuinte)
        throw Rejeicao{1999, QStringLiteral("Rejeição: CNPJ do emitente difere do CNPJ "
                                            "ativado no SAT (%1)")
                                 .arg(m_config.cnpjContribuinte)};
    // Recorded before emission so the caller can store the IE with the sale; it stays set even if
    // Emissao::venda throws.
    m_ultimoIE = grupoEmit.textoDe(QStringLiteral("IE"));
    return Emissao::venda(*cfe,
                          ContextoEmissao{m_config, agora(), nCFe, Autorizacao::sorteiaCNF()});
}

// Past the code and activation checks, every failure answers detail 99 with its reason. The
// emission uses nCFe 0, and "000000" fills the value field.
Resposta Aparelho::testeFimAFim(int sessao, const QString& codigo, const QByteArray& dados)
{
    const Funcao f = Funcao::TesteFimAFim;
    if (!codigoConfere(codigo))
        return recusa(sessao, f, 1, QString());
    if (!ativado())
        return recusa(sessao, f, 2, QString());
    if (m_config.assinaturaAC.isEmpty())
        return recusa(sessao, f, 99, QStringLiteral("SAT não vinculado ao AC"));
    if (dados.size() > tamanhoMaximo)
        return recusa(sessao, f, 99, QStringLiteral("%1 bytes").arg(dados.size()));
    try {
        const Emitido emitido = emiteVenda(dados, 0);
        Resposta r = Resposta::simples(sessao, f, 0);
        r.campos << QString::fromLatin1(emitido.xml.toBase64()) << emitido.timeStamp
                 << QStringLiteral("000000") << QStringLiteral("CFe") + emitido.chave;
        return r;
    } catch (const Rejeicao& rejeicao) {
        return recusa(sessao, f, 99, rejeicao.mensagem);
    }
}

Resposta Aparelho::cancelarUltimaVenda(int sessao, const QString& codigo, const QString& chave,
                                       const QByteArray& dados)
{
    const Funcao f = Funcao::CancelarUltimaVenda;
    if (!codigoConfere(codigo))
        return recusa(sessao, f, 1, QString());
    if (const int bloqueio = detalheDoBloqueio(m_estado.estadoOperacao, f))
        return recusa(sessao, f, bloqueio, QString());
    // Sets m_motivo and answers detail 7 with rejection 1999 for layout, size, signAC and deadline
    // failures.
    const auto rejeita = [&](const QString& motivo) {
        m_motivo = motivo;
        return Resposta::rejeicao(sessao, f, 7, 1999, motivo);
    };
    if (dados.size() > tamanhoMaximo)
        return rejeita(QStringLiteral("Rejeição: documento com %1 bytes").arg(dados.size()));

    QString erro;
    const std::optional<NoXml> canc = NoXml::le(dados, &erro);
    if (!canc)
        return rejeita(QStringLiteral("Rejeição: ") + erro);
    try {
        Leiaute::verificaCancelamento(*canc);
    } catch (const Rejeicao& rejeicao) {
        return rejeita(rejeicao.mensagem);
    }
    const NoXml& infCFe = *canc->filho(QStringLiteral("infCFe"));
    const QString chCanc = semPrefixo(infCFe.atributo(QStringLiteral("chCanc")));
    const std::optional<UltimaVenda>& venda = m_estado.ultimaVenda;
    // The request's chCanc, with its prefix ignored, and the chave argument must both match the
    // last sale's key, and that sale must not already be cancelled.
    if (!venda || venda->cancelada || chCanc != venda->chave || semPrefixo(chave) != chCanc)
        return recusa(sessao, f, 2,
                      QStringLiteral("a chave não é a da última venda ainda não cancelada"));
    const NoXml& ide = *infCFe.filho(QStringLiteral("ide"));
    if (ide.textoDe(QStringLiteral("signAC")) != m_config.assinaturaAC)
        return rejeita(QStringLiteral("Rejeição: signAC difere da assinatura associada"));
    const QDateTime momento = agora();
    // secsTo counts from the sale's emission: 1800 seconds later is still accepted, 1801 is
    // refused.
    if (venda->emissao.secsTo(momento) > prazoCancelamentoS)
        return rejeita(QStringLiteral("Rejeição: cancelamento após 30 minutos da venda"));

    // The cancellation consumes an nCFe of its own. momento is the same instant used for the
    // deadline check and stored as dhUltimoCFe.
    const int nCFe = m_estado.tomaNCFe();
    const Emitido emitido = Emissao::cancelamento(
        *canc, *venda, ContextoEmissao{m_config, momento, nCFe, Autorizacao::sorteiaCNF()});
    // Marking the sale cancelled makes any second cancellation of it fail the key check above.
    m_estado.ultimaVenda->cancelada = true;
    m_estado.ultimoCFe = emitido.chave;
    m_estado.dhUltimoCFe = momento;
    Resposta r = autorizada(sessao, f, emitido);
    m_estado.respostaFiscal = r.texto();
    return r;
}
