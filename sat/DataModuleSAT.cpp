/*
 * Wraps the SAT device driver for the rest of the program: it configures the driver for one device
 * from its database record and the INI settings, sends sales and cancellations, queries the device
 * and its sessions, and reads outcomes from the driver's last answer and the two document models.
 * The constructor hands both models to the driver while keeping pointers to them, wires the
 * activation-code and signature callbacks and installs the fatal-crash guard. A device must be
 * configured with doConfiguraSAT before any send or query. Each send records the fiscal call count
 * first, so classificaFalha can tell an unsent document from a refused or uncertain one.
 */
#include "sat/DataModuleSAT.h"

#include "common/CodePage.h"
#include "common/Erro.h"
#include "common/PastaBase.h"
#include "common/Relogio.h"
#include "config/HelperIni.h"
#include "data/DataModule.h"
#include "platform/GuardaDeFalhaFatal.h"
#include "sat/cfe/CFe.h"
#include "sat/cfe/CFeCanc.h"
#include "sat/cfe/VendaDeTeste.h"
#include "sat/driver/SatErro.h"
#include "sat/modulo/ConferenciaDoDocumento.h"
#include "sat/modulo/ConfiancaDaBiblioteca.h"
#include "sat/modulo/ConfiguracaoAparelho.h"
#include "sat/modulo/IsolamentoDoAparelho.h"
#include "sat/modulo/TextoOitoBits.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

// Starts null; nothing in this file assigns it.
TdmSAT* dmSAT = nullptr;

namespace
{

const QString kPrefixoAutorizacao = u"[ENVIO DA AUTORIZAÇÃO DO CUPOM SAT]: "_s;
const QString kPrefixoCancelamento = u"[ENVIO DE CANCELAMENTO DO CUPOM SAT]: "_s;
const QString kPrefixoVerificacao = u"[VERIFICAÇÃO APARELHO SAT]: "_s;
const QString kPrefixoTesteFimAFim = u"[ERRO TESTE FIM A FIM]: "_s;
const QString kPrefixoConsultaSessao = u"[CONSULTA DE SESSÃO DO APARELHO SAT]: "_s;

// Return codes compared with the device's answer; codes with the same thousands, as 6000 and 6010,
// form one family, which is how code / 1000 is used below.
constexpr int kVendaAutorizada = 6000;
constexpr int kCancelamentoAutorizado = 7000;
constexpr int kAparelhoLivre = 8000;
constexpr int kTesteAutorizado = 9000;
constexpr int kSessaoNaoExiste = 11003;
constexpr int kUltimaSessaoFiscal = 19000;

QString configuracao(const QString& aCampo)
{
    return THelperIni::doLeString(ChavesIni::kSecaoConfiguracao, aCampo, QString());
}

// A refusing answer as the operator reads it: "[code] message".
[[noreturn]] void recusa(const TSatResposta& aResposta)
{
    // A response with code 6010 and message "x" gives "[6010] x".
    throw EVorantis(u"[%1] "_s.arg(aResposta.codigoDeRetorno) + aResposta.mensagemRetorno);
}

// The document text of a model as 8-bit characters, one per byte; a model without text writes
// itself out on a copy, so that reading a property changes nothing.
template <typename Modelo> QString textoDoDocumento(const Modelo& aModelo)
{
    if (!aModelo.XmlText().isEmpty())
        return CodePage::deCp1252(aModelo.XmlText());
    Modelo copia(aModelo);
    return CodePage::deCp1252(copia.GerarXml());
}

} // namespace

TdmSAT::TdmSAT(Tdm& aDm)
    : m_dm(aDm)
{
    auto cfe = std::make_unique<TCFe>();
    auto cfeCanc = std::make_unique<TCFeCanc>();
    // The driver takes both models; these raw pointers stay valid only while satDriver holds them.
    m_cfe = cfe.get();
    m_cfeCanc = cfeCanc.get();
    satDriver.setModelos(std::move(cfe), std::move(cfeCanc));
    satDriver.OnGetcodigoDeAtivacao = [this](QByteArray& Chave) {
        satDriverGetcodigoDeAtivacao(Chave);
    };
    satDriver.OnGetsignAC = [this](QByteArray& Chave) {
        satDriverGetsignAC(Chave);
    };
    // The crash-report folder is made before the guard gets its path, encoded as the file system
    // expects.
    const QString relatorios = PastaBase::sob({u"CrashReports"_s});
    QDir().mkpath(relatorios);
    GuardaDeFalhaFatal::instala(QFile::encodeName(relatorios).toStdString());
    // At start, and then at every device's set-up: a program that runs for months keeps 90 days.
    doLimparLogSAT();
}

TdmSAT::~TdmSAT() = default;

void TdmSAT::doConfiguraSAT(const QString& aNumeroSerie)
{
    // A given serial number is looked up in the database; an empty one takes the current row of
    // qryAparelhoSAT instead.
    if (!aNumeroSerie.isEmpty()) {
        const std::optional<TAparelhoSat> aparelho = m_dm.doLeAparelho(aNumeroSerie);
        if (!aparelho)
            throw EVorantis(u"Aparelho "_s + aNumeroSerie + u" não encontrado !"_s);
        doConfiguraSAT(*aparelho);
        return;
    }
    const TConsulta& atual = m_dm.qryAparelhoSAT;
    if (!atual.Active() || atual.IsEmpty() || atual.Eof())
        throw EVorantis(u"Aparelho "_s + aNumeroSerie + u" não encontrado !"_s);
    doConfiguraSAT(aparelhoSat(atual));
}

void TdmSAT::doConfiguraSAT(const TAparelhoSat& aAparelho)
{
    m_aparelho = aAparelho;
    doLimparLogSAT();

    // The driver is shut down and every setting cleared before anything new is set, so nothing of
    // the previous device carries over.
    satDriver.DesInicializar();
    satDriver.Modelo = TModeloSat::satNenhum;
    satDriver.NomeDLL.clear();
    satDriver.Config.Clear();
    satDriver.ConfigArquivos.Clear();
    m_cfe->Clear();

    QDir().mkpath(PastaBase::sob({u"Log"_s}));

    satDriver.Modelo = ConfiguracaoAparelho::modeloDaChamada(aAparelho.chamadaDll);
    satDriver.NomeDLL = ConfiguracaoAparelho::nomeDaBiblioteca(aAparelho.caminhoDll);

    TSatConfig& config = satDriver.Config;
    config.ide_CNPJ = configuracao(ChavesIni::kCnpjSw);
    config.ide_numeroCaixa = 1;
    config.emit_CNPJ = configuracao(ChavesIni::kCnpjEstabelecimento);
    config.emit_IE = configuracao(ChavesIni::kIeEstabelecimento);
    satDriver.ValidarNumeroSessaoResposta = true;
    // The log file is named after today's date.
    satDriver.ArqLOG = ConfiguracaoAparelho::arquivoDeLog(Relogio::agora().date());

    // Any nonzero regime setting means the normal regime; 0 or a missing one means Simples
    // Nacional.
    config.emit_cRegTrib =
        THelperIni::doLeInteger(ChavesIni::kSecaoConfiguracao, ChavesIni::kRegimeTributario, 0) != 0
            ? TRegTrib::RTRegimeNormal
            : TRegTrib::RTSimplesNacional;
    config.emit_indRatISSQN = TindRatISSQN::irNao;
    config.emit_cRegTribISSQN = TRegTribISSQN::RTISSNenhum;
    config.PaginaDeCodigo = 0;
    config.setEhUTF8(true);

    config.infCFe_versaoDadosEnt = ConfiguracaoAparelho::versaoDoLeiaute(aAparelho.versao);

    TSatConfigArquivos& arquivos = satDriver.ConfigArquivos;
    arquivos.SalvarCFe = true;
    arquivos.SalvarCFeCanc = true;
    arquivos.SalvarEnvio = true;
    arquivos.SepararPorCNPJ = false;
    arquivos.PastaCFeCancelamento = PastaBase::sob({u"CANCELADO"_s});
    arquivos.PastaEnvio = PastaBase::sob({u"ENVIADO"_s});
    arquivos.PastaCFeVenda = PastaBase::sob({u"VENDA"_s});
    arquivos.SepararPorMes = true;

    // Text such as "aparelho=123 cupom=0"; defineCupomDaChamada later replaces the cupom part.
    satDriver.IdentificacaoDaChamada =
        "aparelho=" + aAparelho.numeroSerie.toStdString() + " cupom=" + std::to_string(m_idCupom);
    const QString& numeroSerie = aAparelho.numeroSerie;
    satDriver.Aparelho = numeroSerie;
    satDriver.Isolamento = IsolamentoDoAparelho::le(numeroSerie);
    // The library is checked for this device, passing the isolating program only when isolation is
    // on, before Inicializar runs.
    ConfiancaDaBiblioteca::verifica(numeroSerie, satDriver.NomeDLL,
                                    satDriver.Isolamento.ativo ? satDriver.Isolamento.programa
                                                               : QString());
    satDriver.Inicializar();
    satDriver.InicializaCFe();
    m_cfe->IdentarXML = true;
    m_cfe->TamanhoIdentacao = 3;
}

void TdmSAT::doLimparLogSAT()
{
    try {
        for (const QString& vencido :
             ConfiguracaoAparelho::arquivosDeLogVencidos(Relogio::agora().date()))
            QFile::remove(vencido);
    } catch (...) {
        // A log that cannot be deleted now is no reason to stop a device operation.
    }
}

void TdmSAT::satDriverGetcodigoDeAtivacao(QByteArray& Chave)
{
    Chave = CodePage::paraCp1252(m_aparelho.codigoAtivacao);
}

void TdmSAT::satDriverGetsignAC(QByteArray& Chave)
{
    Chave = CodePage::paraCp1252(configuracao(ChavesIni::kAssinatura));
}

bool TdmSAT::doAparelhoEstaLivre()
{
    // Reset first so the flag describes only this call; anotaQuebra sets it when the driver throws
    // EAparelhoQuebrado.
    m_aparelhoQuebrou = false;
    try {
        satDriver.ConsultarSAT();
    } catch (const std::exception& e) {
        anotaQuebra(e);
        relancaComContexto(kPrefixoVerificacao, e);
    }
    // True only when the device answered with the free code; any other answer gives false.
    return satDriver.Resposta().codigoDeRetorno == kAparelhoLivre;
}

bool TdmSAT::doTesteFimAFim()
{
    try {
        VendaDeTeste::preenche(*m_cfe, satDriver.Config.emit_cRegTrib);
        satDriver.TesteFimAFim(m_cfe->GerarXml());
    } catch (const std::exception& e) {
        relancaComContexto(kPrefixoTesteFimAFim, e);
    }
    return satDriver.Resposta().codigoDeRetorno == kTesteAutorizado;
}

void TdmSAT::doAutorizaCupom(const QString& aXML)
{
    // The fiscal call count before the send lets classificaFalha tell whether the device was
    // reached at all.
    const int antes = satDriver.ChamadasFiscais();
    m_aparelhoQuebrou = false;
    try {
        m_cfe->LoadFromXml(TextoOitoBits::documentoParaModelo(aXML));
        satDriver.EnviarDadosVenda();
        // An answer without the authorising code is turned into an exception, so refusals go
        // through the same classification as failures.
        if (satDriver.Resposta().codigoDeRetorno != kVendaAutorizada)
            recusa(satDriver.Resposta());
    } catch (const std::exception& e) {
        anotaQuebra(e);
        classificaFalha(antes, kVendaAutorizada);
        relancaComContexto(kPrefixoAutorizacao, e);
    }
}

void TdmSAT::doCancelaCupom(const QString& aXML)
{
    const int antes = satDriver.ChamadasFiscais();
    m_aparelhoQuebrou = false;
    try {
        m_cfe->LoadFromXml(TextoOitoBits::documentoParaModelo(aXML));
        // The cancellation is built from the sale it cancels, loaded just above.
        m_cfeCanc->PreencheDaVenda(*m_cfe);
        const QByteArray dadosCancelamento = m_cfeCanc->GerarXml();
        satDriver.CancelarUltimaVenda(m_cfeCanc->infCFe.chCanc, dadosCancelamento);
        if (satDriver.Resposta().codigoDeRetorno != kCancelamentoAutorizado)
            recusa(satDriver.Resposta());
    } catch (const std::exception& e) {
        anotaQuebra(e);
        classificaFalha(antes, kCancelamentoAutorizado);
        relancaComContexto(kPrefixoCancelamento, e);
    }
}

void TdmSAT::doEnviaCupom(const QString& aTipoCupom, const QString& aXML)
{
    if (aTipoCupom == u"C"_s)
        doCancelaCupom(aXML);
    else
        doAutorizaCupom(aXML);
}

TResultadoCupom TdmSAT::resultado(const QString& aTipoCupom) const
{
    // Any type other than "C" is read as a sale.
    const bool venda = aTipoCupom != u"C"_s;
    TResultadoCupom r;
    r.numero = venda ? NumeroCupom() : NumeroCupomCanc();
    r.serie = NumeroSerie();
    r.sessao = NumeroSessao();
    r.retorno = Retorno();
    r.chave = venda ? ChaveCupom() : ChaveCupomCanc();
    r.xml = venda ? XMLAutorizado() : XMLAutorizadoCanc();
    r.mensagem = Mensagem();
    return r;
}

void TdmSAT::anotaQuebra(const std::exception& e)
{
    // Set only for EAparelhoQuebrado or its subclasses; any other exception clears it.
    m_aparelhoQuebrou = dynamic_cast<const EAparelhoQuebrado*>(&e) != nullptr;
}

// A refusal counts only when it is the device's own answer to this very session, in the range of
// the function's codes; an authorising code whose document could not be used, an empty or
// garbled answer, or one of another session leaves the outcome open.
void TdmSAT::classificaFalha(int aChamadasAntes, int aSucesso)
{
    // For a sale, an unchanged count gives NaoEnviado; with the count moved, a same-session 6010
    // gives Recusado, while 6000 itself, 1234 or an answer of another session gives Incerto.
    const TSatResposta& resposta = satDriver.Resposta();
    if (satDriver.ChamadasFiscais() == aChamadasAntes)
        m_desfecho = TDesfechoDoEnvio::NaoEnviado;
    else if (resposta.numeroSessao == satDriver.numeroSessao() &&
             resposta.codigoDeRetorno / 1000 == aSucesso / 1000 &&
             resposta.codigoDeRetorno != aSucesso)
        m_desfecho = TDesfechoDoEnvio::Recusado;
    else
        m_desfecho = TDesfechoDoEnvio::Incerto;
}

// Builds the text an operator would see after a refusal by throwing and catching it; empty when
// what comes out is not an EVorantis.
QString TdmSAT::MensagemDaRecusa(const QString& aTipoCupom) const
{
    try {
        try {
            recusa(satDriver.Resposta());
        } catch (const std::exception& e) {
            relancaComContexto(aTipoCupom == u"C"_s ? kPrefixoCancelamento : kPrefixoAutorizacao,
                               e);
        }
    } catch (const EVorantis& e) {
        return e.mensagem();
    }
    return QString();
}

bool TdmSAT::AutorizouSessao(qint32 aSessao, const QString& aTipoCupom) const
{
    const int sucesso = aTipoCupom == u"C"_s ? kCancelamentoAutorizado : kVendaAutorizada;
    const TSatResposta& resposta = satDriver.Resposta();
    return resposta.numeroSessao == aSessao && resposta.codigoDeRetorno == sucesso;
}

QString TdmSAT::ChaveDaResposta() const
{
    // Field 9 of the answer holds the key; "CFe123" comes back as "123".
    QString chave = satDriver.Resposta().campo(9).trimmed();
    if (chave.startsWith(u"CFe"_s))
        chave.remove(0, 3);
    return chave;
}

void TdmSAT::doAparelhoVerificado(const QString& aNumeroSerie)
{
    m_dm.doEsqueceFalhasDoAparelho(aNumeroSerie);
}

qint32 TdmSAT::doReservaSessao(const QSet<qint32>& aRecentes)
{
    // The QSet is copied into a std::set for the driver.
    return satDriver.ReservaSessao(std::set<int>(aRecentes.cbegin(), aRecentes.cend()));
}

void TdmSAT::doSoltaSessaoReservada()
{
    satDriver.SoltaSessaoReservada();
}

void TdmSAT::doReservaSessaoSorteada(qint32 aSessao)
{
    satDriver.ReservaSessaoSorteada(aSessao);
}

void TdmSAT::defineCupomDaChamada(qint32 aIdCupom)
{
    m_idCupom = aIdCupom;
    // Everything from " cupom=" on is cut before the new number goes on, so "aparelho=A cupom=12"
    // becomes "aparelho=A cupom=40" for cupom 40.
    const std::string::size_type cupom = satDriver.IdentificacaoDaChamada.find(" cupom=");
    if (cupom != std::string::npos)
        satDriver.IdentificacaoDaChamada.erase(cupom);
    satDriver.IdentificacaoDaChamada += " cupom=" + std::to_string(aIdCupom);
}

TDesfechoDaSessao TdmSAT::doConsultaSessao(qint32 aSessao, const QString& aTipoCupom)
{
    const int sucesso = aTipoCupom == u"C"_s ? kCancelamentoAutorizado : kVendaAutorizada;
    m_aparelhoQuebrou = false;
    const auto desfecho = [&](const TSatResposta& aResposta) {
        if (aResposta.codigoDeRetorno == sucesso)
            return TDesfechoDaSessao::Autorizado;
        return TDesfechoDaSessao::Recusado;
    };
    try {
        // For a sale the first answer counts when it names this session and is in the 6000 family:
        // 6000 gives Autorizado, 6010 Recusado. Code 11003 leads on to the last fiscal session,
        // when the library exports that call; any other answer is raised as a refusal.
        satDriver.ConsultarNumeroSessao(aSessao);
        const TSatResposta& resposta = satDriver.Resposta();
        if (resposta.numeroSessao == aSessao && resposta.codigoDeRetorno / 1000 == sucesso / 1000)
            return desfecho(resposta);
        if (resposta.codigoDeRetorno != kSessaoNaoExiste)
            recusa(resposta);
        // Some devices keep only the last fiscal session; ask for it before believing the
        // session never arrived.
        if (!satDriver.Exporta(FuncaoSat::ConsultarUltimaSessaoFiscal))
            return TDesfechoDaSessao::NaoRecebido;
        satDriver.ConsultarUltimaSessaoFiscal(aSessao);
        const TSatResposta& ultima = satDriver.Resposta();
        if (ultima.numeroSessao == aSessao && ultima.codigoDeRetorno / 1000 == sucesso / 1000)
            return desfecho(ultima);
        // A last session in the sale or cancellation family, or code 19000, shows the device holds
        // a different fiscal session, whose number is kept in m_ultimaSessaoFiscal.
        const int familia = ultima.codigoDeRetorno / 1000;
        if (familia == kVendaAutorizada / 1000 || familia == kCancelamentoAutorizado / 1000 ||
            ultima.codigoDeRetorno == kUltimaSessaoFiscal) {
            m_ultimaSessaoFiscal = ultima.numeroSessao;
            return TDesfechoDaSessao::OutraSessaoFiscal;
        }
        // Busy, or the activation code refused: the device has not said anything yet. Any other
        // refusal means it has no sale or cancellation to show, so it never got this one either.
        if (const int detalhe = ultima.codigoDeRetorno % 1000; detalhe == 98 || detalhe == 1)
            recusa(ultima);
        return TDesfechoDaSessao::NaoRecebido;
    } catch (const std::exception& e) {
        anotaQuebra(e);
        relancaComContexto(kPrefixoConsultaSessao, e);
    }
}

QString TdmSAT::DiferencasDoRecuperado(const QString& aTipoCupom, const QString& aEnviado) const
{
    // An unreadable sent document becomes the reported difference instead of an exception.
    TCFe enviada;
    try {
        enviada.LoadFromXml(TextoOitoBits::documentoParaModelo(aEnviado));
    } catch (const std::exception& e) {
        return QStringLiteral("documento do cupom ilegível (%1)").arg(QString::fromUtf8(e.what()));
    }
    // The sent document is compared with the model the driver last filled, the cancellation model
    // for "C".
    return aTipoCupom == u"C"_s ? ConferenciaDoDocumento::doCancelamento(enviada, *m_cfeCanc)
                                : ConferenciaDoDocumento::daVenda(enviada, *m_cfe);
}

// The getters below read whatever the last operation left in the models and the driver's answer,
// so they mean something only after one.
int TdmSAT::NumeroCupom() const
{
    return m_cfe->ide.nCFe;
}

QString TdmSAT::ChaveCupom() const
{
    return m_cfe->Chave();
}

QString TdmSAT::XMLAutorizado() const
{
    return textoDoDocumento(*m_cfe);
}

int TdmSAT::NumeroSerie() const
{
    return m_cfe->ide.nserieSAT;
}

int TdmSAT::Retorno() const
{
    return satDriver.Resposta().codigoDeRetorno;
}

QString TdmSAT::Mensagem() const
{
    return satDriver.Resposta().mensagemRetorno;
}

int TdmSAT::NumeroSessao() const
{
    return satDriver.Resposta().numeroSessao;
}

int TdmSAT::NumeroCupomCanc() const
{
    return m_cfeCanc->ide.nCFe;
}

QString TdmSAT::ChaveCupomCanc() const
{
    return m_cfeCanc->Chave();
}

QString TdmSAT::XMLAutorizadoCanc() const
{
    return textoDoDocumento(*m_cfeCanc);
}
