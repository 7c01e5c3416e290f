/*
 * Runs every device command through one framing: comando takes a reserved session number or draws
 * one, logs the command, calls the bound library through a lambda, decodes and parses the answer
 * into m_resposta, and checks that the answer's session matches the one sent. A mismatch can
 * re-enter comando through ConsultarNumeroSessao, with m_errosSessao counting the retries and
 * m_niveisRecuperacao counting the nesting. Commands that authorise documents then load the
 * answer's base64 document into the sale or cancellation model and save copies under dated
 * folders. Inicializar must succeed before any command, and only one command may await an answer
 * at a time.
 */
#include "sat/driver/SatDriver.h"

#include "common/CodePage.h"
#include "common/Erro.h"
#include "common/Regional.h"
#include "common/Relogio.h"
#include "platform/GuardaDeFalhaFatal.h"
#include "sat/driver/DocumentoTexto.h"
#include "sat/driver/GravacaoSat.h"
#include "sat/driver/LogSat.h"
#include "sat/driver/MedicaoDaChamada.h"
#include "sat/driver/TextoSat.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <chrono>

namespace
{

// Return codes the driver reacts to, compared against TSatResposta::codigoDeRetorno after each
// command.
constexpr int kVendaAutorizada = 6000;
constexpr int kCancelamentoAutorizado = 7000;
constexpr int kTesteAutorizado = 9000;
constexpr int kStatusOperacional = 10000;
constexpr int kSessaoNaoExiste = 11003;
constexpr int kLogsExtraidos = 15000;
// Session numbers are drawn uniformly from 0 up to and including this bound, so they always fit
// the six digits of nomeComSessao.
constexpr int kMaiorSessao = 999998;

// The device's log as the lines of a text file, each ended by CR LF.
QByteArray comoLinhas(const QByteArray& texto)
{
    QByteArray linhas;
    QByteArray normalizado = texto;
    // CR LF is folded first so it does not become two breaks; a lone CR then counts as a break
    // too. Example: "a\r\nb\rc" becomes "a\nb\nc".
    normalizado.replace("\r\n", "\n").replace('\r', '\n');
    const QList<QByteArray> partes = normalizado.split('\n');
    for (qsizetype i = 0; i < partes.size(); ++i) {
        // A trailing break leaves an empty last part, and skipping it keeps "a\n" as the single
        // line "a\r\n". An empty input splits into one empty part and so gives an empty result.
        if (i == partes.size() - 1 && partes[i].isEmpty())
            break;
        linhas += partes[i] + "\r\n";
    }
    return linhas;
}

} // namespace

// Both models start as plain-text documents, so CFe() and CFeCanc() have an object to dereference
// from construction on.
TSatDriver::TSatDriver()
    : m_cfe(std::make_unique<TDocumentoTexto>())
    , m_cfeCanc(std::make_unique<TDocumentoTexto>())
{
}

TSatDriver::~TSatDriver() = default;

void TSatDriver::setModelos(std::unique_ptr<IDocumentoSat> cfe,
                            std::unique_ptr<IDocumentoSat> cfeCanc)
{
    // Keeping both pointers non-null is what lets CFe() and CFeCanc() dereference without checks.
    m_cfe = cfe ? std::move(cfe) : std::make_unique<TDocumentoTexto>();
    m_cfeCanc = cfeCanc ? std::move(cfeCanc) : std::make_unique<TDocumentoTexto>();
}

void TSatDriver::InicializaCFe()
{
    // The model is cleared before the signature is requested; without OnGetsignAC the signature
    // passed on stays empty.
    CFe().Clear();
    QByteArray signAC;
    if (OnGetsignAC)
        OnGetsignAC(signAC);
    CFe().Inicializa(Config, signAC);
}

void TSatDriver::Inicializar()
{
    if (m_inicializado)
        return;
    const auto convencao = convencaoDoModelo(Modelo);
    // A Modelo that maps to no calling convention stops initialisation before any library is
    // touched.
    if (!convencao)
        throw ESatErro(QStringLiteral("Modelo de SAT não definido"));
    try {
        m_biblioteca.vincula(QFile::encodeName(NomeDLL).toStdString(), *convencao, Isolamento);
    } catch (const FalhaBibliotecaSat& falha) {
        // Library failures map to three messages: a missing file, a library that would not load,
        // and otherwise a function that could not be resolved, named in the message. The detail is
        // logged before the last two.
        if (falha.tipo() == FalhaBibliotecaSat::Tipo::ArquivoNaoEncontrado)
            throw ESatErro(QStringLiteral("Arquivo não encontrado: ") + NomeDLL);
        log(QString::fromLocal8Bit(falha.detalhe().c_str()));
        if (falha.tipo() == FalhaBibliotecaSat::Tipo::BibliotecaNaoCarregada)
            throw ESatErro(QStringLiteral("Não foi possível carregar a biblioteca %1: %2")
                               .arg(NomeDLL, QString::fromLocal8Bit(falha.detalhe().c_str())));
        throw ESatErro(QStringLiteral("Erro ao carregar a função: %1 na Biblioteca: %2")
                           .arg(QString::fromLatin1(falha.funcao().c_str()), NomeDLL));
    }
    const auto agora = std::chrono::system_clock::now().time_since_epoch().count();
    // The generator is seeded from the clock only here, after a successful bind, so session
    // numbers differ between runs.
    m_sorteio.seed(static_cast<std::mt19937::result_type>(agora));
    log(QStringLiteral("SAT.Inicializado"));
    // Marked initialised before the version check because verificaVersaoSat goes through comando,
    // which refuses to run otherwise; a failed check still leaves the library bound and the driver
    // initialised.
    m_inicializado = true;
    m_aguardandoResposta = false;
    // The negated comparison also sends a NaN version to the device query.
    if (!(Config.infCFe_versaoDadosEnt > 0))
        verificaVersaoSat();
}

void TSatDriver::verificaVersaoSat()
{
    ConsultarStatusOperacional();
    // The answer must carry the operational status code and its VER_LAYOUT must read as a positive
    // number under Regional's rules; otherwise the call raises and the configured version stays as
    // it was.
    if (m_resposta.codigoDeRetorno != kStatusOperacional)
        throw ESatErro(QStringLiteral("VerificarVersaoSAT: Erro ao ConsultarStatusOperacional"));
    bool lida = false;
    const double versao = Regional::lerNumero(m_status.VER_LAYOUT, &lida);
    if (!lida || !(versao > 0))
        throw ESatErro(QStringLiteral("VerificarVersaoSAT: Falha ao ler versão do SAT"));
    Config.infCFe_versaoDadosEnt = versao;
}

void TSatDriver::DesInicializar()
{
    if (!m_inicializado)
        return;
    // The library is released before the answer and status are cleared; both are cleared so
    // nothing from the unbound device can be read afterwards.
    m_biblioteca.libera();
    log(QStringLiteral("SAT.DesInicializado"));
    m_inicializado = false;
    m_status.Clear();
    m_resposta.Clear();
}

QString TSatDriver::comando(const QString& texto, const Chamada& chamada, bool* recuperada)
{
    iniciaComando(texto);
    // The function name is the text before the first parenthesis: "AtivarSAT( 1, ..." gives
    // "AtivarSAT", while "ConsultarSAT", which has none, is used whole.
    const QString funcao = texto.section(u'(', 0, 0).trimmed();
    // The measurement is told its outcome exactly once, through falhou on an exception or
    // respondeu with the raw answer.
    TMedicaoDaChamada medicao(Aparelho, funcao);
    std::string resposta;
    try {
        // The session number goes into the call's identification, so a crash report can be matched
        // to the logged session; the guard lives only for the library call within the try block.
        const std::string identificacao =
            IdentificacaoDaChamada + " sessao=" + std::to_string(m_numeroSessao);
        m_biblioteca.identificaChamada(identificacao);
        const GuardaDeFalhaFatal::TChamada guarda(funcao.toStdString(), identificacao);
        resposta = chamada();
    } catch (...) {
        medicao.falhou(std::current_exception());
        // The finish runs with an empty answer; there is no session to verify in it.
        m_respostaComando.clear();
        m_aguardandoResposta = false;
        log(QStringLiteral("NumeroSessao: %1").arg(m_numeroSessao));
        m_resposta.Ler(QString());
        m_errosSessao = 0;
        throw;
    }
    // finalizaComando may run a nested recovery command that overwrites m_respostaComando, so what
    // is returned is then the recovered answer.
    medicao.respondeu(resposta);
    finalizaComando(resposta, recuperada);
    return m_respostaComando;
}

void TSatDriver::iniciaComando(const QString& texto)
{
    if (!m_inicializado)
        throw ESatErro(QStringLiteral("SAT não foi inicializado corretamente"));
    if (m_aguardandoResposta)
        throw ESatErro(
            QStringLiteral("SAT ocupado!\r\nAguardando resposta da sessão %1").arg(m_numeroSessao));
    // Zeroed here so that only ConsultarNumeroSessao's lambda, which sets it after this point,
    // marks a command as a recovery query.
    m_sessaoVerificar = 0;
    // A reserved number serves one command and is then dropped; otherwise a fresh number is drawn.
    m_numeroSessao = m_sessaoReservada >= 0
                         ? m_sessaoReservada
                         : std::uniform_int_distribution<int>(0, kMaiorSessao)(m_sorteio);
    m_sessaoReservada = -1;
    m_respostaComando.clear();
    // Only the outermost command clears the copy failure; a nested recovery query leaves it as it
    // is.
    if (m_niveisRecuperacao == 0)
        m_falhaDeCopia.clear();
    QString linha = QStringLiteral("NumeroSessao: %1").arg(m_numeroSessao);
    if (!texto.isEmpty())
        linha += QStringLiteral(" - Comando: ") + texto;
    log(linha);
    // Set last, after every check that can throw, so a refused command never leaves the driver
    // looking busy.
    m_aguardandoResposta = true;
}

void TSatDriver::finalizaComando(const std::string& resposta, bool* recuperada)
{
    const QString texto = decodifica(resposta);
    m_respostaComando = texto;
    // The busy flag drops before the session check because a mismatch re-enters comando for the
    // recovery query, whose iniciaComando would otherwise refuse it as busy.
    m_aguardandoResposta = false;
    QString linha = QStringLiteral("NumeroSessao: %1").arg(m_numeroSessao);
    if (!texto.isEmpty())
        linha += QStringLiteral(" - Resposta:") + texto;
    log(linha);
    m_resposta.Ler(texto);
    bool recuperou = false;
    try {
        recuperou = verificaSessao();
    } catch (...) {
        // A failed check ends the command; the next one starts with a clean count, so that its
        // own mismatch still gets its recovery query.
        if (m_niveisRecuperacao == 0)
            m_errosSessao = 0;
        throw;
    }
    // Reset only when no recovery ran, so mismatches across nested queries keep counting toward
    // NumeroTentativasValidarSessao.
    if (!recuperou)
        m_errosSessao = 0;
    if (recuperada)
        *recuperada = recuperou;
}

int TSatDriver::ReservaSessao(const std::set<int>& aEvitar)
{
    // A hundred numbers out of a million: the loop ends at once.
    while (m_sessaoReservada < 0 || aEvitar.contains(m_sessaoReservada))
        m_sessaoReservada = std::uniform_int_distribution<int>(0, kMaiorSessao)(m_sorteio);
    return m_sessaoReservada;
}

bool TSatDriver::verificaSessao()
{
    // Returns true only when it ran a recovery query; it raises when the retries are used up or
    // when the device denies the session it was asked to recover.
    const int retornada = m_resposta.numeroSessao;
    const int enviada = m_numeroSessao;
    const int verificada = m_sessaoVerificar;
    if (retornada == enviada) {
        // For a recovery query answered with kSessaoNaoExiste while a mismatch is pending, the
        // lost session cannot be fetched and the command fails.
        if (m_resposta.codigoDeRetorno == kSessaoNaoExiste && verificada > 0 && m_errosSessao > 0)
            throw ESatErro(QStringLiteral("ERRO: SAT nao respondeu a sessao [%1]").arg(verificada));
        return false;
    }
    // A recovery query's answer carries the session it asked about rather than its own. Example:
    // sent 1234 asking for 555, an answer starting "555|6000|" is accepted here.
    if (retornada == verificada) {
        if (verificada > 0)
            log(QStringLiteral("   Sessao [%1] recuperada com sucesso").arg(verificada));
        return false;
    }
    const QString erro =
        QStringLiteral("ERRO: Sessao retornada pelo SAT [%1], diferente da enviada [%2].")
            .arg(retornada)
            .arg(enviada);
    log(QStringLiteral("   ") + erro);
    // With validation off the mismatch is only logged and the answer stands as the command's
    // result.
    if (!ValidarNumeroSessaoResposta)
        return false;
    ++m_errosSessao;
    // With NumeroTentativasValidarSessao at 1, the first mismatch moves the count to 1 and queries
    // once; a mismatch in that query moves it to 2 and raises.
    if (m_errosSessao > NumeroTentativasValidarSessao)
        throw ESatErro(erro);
    // A recovery query that itself mismatched asks again for the same lost session, not for its
    // own number.
    const int recuperar = verificada != 0 ? verificada : enviada;
    log(QStringLiteral("   Consultando Sessao [%1], tentativa: %2")
            .arg(recuperar)
            .arg(m_errosSessao));
    // The nesting count is restored on both the normal and the exception path, since iniciaComando
    // and finalizaComando read it to tell the outermost command from a recovery.
    ++m_niveisRecuperacao;
    try {
        ConsultarNumeroSessao(recuperar);
    } catch (...) {
        --m_niveisRecuperacao;
        throw;
    }
    --m_niveisRecuperacao;
    return true;
}

QString TSatDriver::EnviarDadosVenda()
{
    // The XML is built once, so the logged text, the saved copy and the bytes sent are the same.
    const QByteArray dadosVenda = TextoSat::documentoParaEnvio(CFe().GerarXml());
    const Chamada chamada = [this, &dadosVenda] {
        // The sent copy is written inside the lambda, after iniciaComando has drawn the session,
        // so its file name carries the session actually used; an exception here fails the command
        // before the library call.
        if (ConfigArquivos.SalvarEnvio) {
            const QString pasta = pastaComData(ConfigArquivos.PastaEnvio, QStringLiteral("ENVIADO"),
                                               CFe().DataEmissao());
            const QString caminho =
                GravacaoSat::grava(pasta, nomeComSessao(QStringLiteral("-env")), dadosVenda);
            log(QStringLiteral("  Gravando XML Venda enviado: ") + caminho);
        }
        log(QStringLiteral("  Inicio do Envio"));
        const QByteArray codigo = codigoDeAtivacao();
        QElapsedTimer cronometro;
        cronometro.start();
        ++m_chamadasFiscais;
        std::string resposta = m_biblioteca.EnviarDadosVenda(m_numeroSessao, codigo.constData(),
                                                             dadosVenda.constData());
        // Nanoseconds to seconds, shown with three decimals in the regional format: 1500000000 ns
        // is logged as 1.500 or 1,500.
        const double segundos = double(cronometro.nsecsElapsed()) / 1e9;
        log(QStringLiteral("  Tempo de Processamento: ") + Regional::formataNumero(segundos, 3) +
            QStringLiteral(" segundos"));
        return resposta;
    };
    bool recuperada = false;
    QString resposta = comando(QStringLiteral("EnviarDadosVenda( ") +
                                   TextoSat::textoDoDocumento(dadosVenda) + QStringLiteral(" )"),
                               chamada, &recuperada);
    // After a recovery the nested ConsultarNumeroSessao has already loaded the document, so it is
    // not loaded twice.
    if (!recuperada && m_resposta.codigoDeRetorno == kVendaAutorizada)
        carregaVenda();
    return resposta;
}

QString TSatDriver::CancelarUltimaVenda(const QString& chave, const QByteArray& dadosCancelamento)
{
    // The key goes through exigeChaveDoCancelamento before anything is saved or sent; the digits
    // it returns name the saved copy.
    const QString digitosDaChave = GravacaoSat::exigeChaveDoCancelamento(chave);
    const QString texto = QStringLiteral("CancelarUltimaVenda( ") + chave + QStringLiteral(", ") +
                          TextoSat::textoDoDocumento(dadosCancelamento) + QStringLiteral(" )");
    // The library takes the key as 8-bit text, so it is converted to CP1252 and passed through
    // TextoSat::apara.
    const QByteArray chave8 = TextoSat::apara(CodePage::paraCp1252(chave));
    const QByteArray dados = TextoSat::documentoParaEnvio(dadosCancelamento);
    // Unlike a sale, this copy is written before the command, carries no session in its name, and
    // is filed under today's date because no document date exists yet.
    if (ConfigArquivos.SalvarEnvio) {
        const QString pasta =
            pastaComData(ConfigArquivos.PastaEnvio, QStringLiteral("ENVIADO"), QDate());
        const QString nome =
            ConfigArquivos.PrefixoArqCFeCanc + digitosDaChave + QStringLiteral("-env.xml");
        log(QStringLiteral("  Gravando XML Cancelamento enviado: ") +
            GravacaoSat::grava(pasta, nome, dados));
    }
    bool recuperada = false;
    QString resposta = comando(
        texto,
        [this, &chave8, &dados] {
            const QByteArray codigo = codigoDeAtivacao();
            ++m_chamadasFiscais;
            return m_biblioteca.CancelarUltimaVenda(m_numeroSessao, codigo.constData(),
                                                    chave8.constData(), dados.constData());
        },
        &recuperada);
    if (!recuperada && m_resposta.codigoDeRetorno == kCancelamentoAutorizado)
        carregaCancelamento();
    return resposta;
}

QString TSatDriver::ConsultarSAT()
{
    return comando(QStringLiteral("ConsultarSAT"),
                   [this] { return m_biblioteca.ConsultarSAT(m_numeroSessao); });
}

QString TSatDriver::TesteFimAFim(const QByteArray& dadosVenda)
{
    QString resposta =
        comando(QStringLiteral("TesteFimAFim(") + TextoSat::textoDoDocumento(dadosVenda) +
                    QStringLiteral(" )"),
                [this, &dadosVenda] {
                    if (ConfigArquivos.SalvarEnvio) {
                        const QString pasta = pastaComData(ConfigArquivos.PastaEnvio,
                                                           QStringLiteral("ENVIADO"), QDate());
                        const QString caminho = GravacaoSat::grava(
                            pasta, nomeComSessao(QStringLiteral("-teste-env")), dadosVenda);
                        log(QStringLiteral("  Gravando XML TesteFimAFim enviado: ") + caminho);
                    }
                    const QByteArray codigo = codigoDeAtivacao();
                    return m_biblioteca.TesteFimAFim(m_numeroSessao, codigo.constData(),
                                                     dadosVenda.constData());
                });
    // The test document comes in field 6 as base64 and replaces the sale model's content; its copy
    // is written without guardaCopia's catch, so a failing write propagates after the device has
    // answered.
    if (m_resposta.codigoDeRetorno == kTesteAutorizado) {
        const QByteArray documento = QByteArray::fromBase64(m_resposta.campo(6).toLatin1());
        CFe().LoadFromXml(documento);
        if (ConfigArquivos.SalvarCFe) {
            const QString pasta = pastaComData(ConfigArquivos.PastaCFeVenda,
                                               QStringLiteral("VENDA"), CFe().DataEmissao());
            const QString nome = GravacaoSat::nomeDoDocumento(
                pasta, ConfigArquivos.PrefixoArqCFe, CFe().Chave(), QStringLiteral("-teste"));
            log(QStringLiteral("  Gravando XML TesteFimAFim recebido: ") +
                GravacaoSat::grava(pasta, nome, documento));
        }
    }
    return resposta;
}

QString TSatDriver::ConsultarStatusOperacional()
{
    QString resposta = comando(QStringLiteral("ConsultarStatusOperacional"), [this] {
        const QByteArray codigo = codigoDeAtivacao();
        return m_biblioteca.ConsultarStatusOperacional(m_numeroSessao, codigo.constData());
    });
    // The status is refreshed only on kStatusOperacional; any other answer leaves the previous
    // status in place.
    if (m_resposta.codigoDeRetorno == kStatusOperacional)
        m_status.Ler(m_resposta.RetornoLst);
    return resposta;
}

QString TSatDriver::ExtrairLogs(const QString& NomeArquivo)
{
    QString resposta = comando(QStringLiteral("ExtrairLogs"), [this] {
        const QByteArray codigo = codigoDeAtivacao();
        return m_biblioteca.ExtrairLogs(m_numeroSessao, codigo.constData());
    });
    // Without a file name the answer is returned and nothing is written.
    if (NomeArquivo.isEmpty())
        return resposta;
    QByteArray conteudo;
    // The log is field 6 in base64; any other code, or fewer than six fields, writes an empty
    // file.
    if (m_resposta.RetornoLst.size() > 5 && m_resposta.codigoDeRetorno == kLogsExtraidos)
        conteudo = comoLinhas(QByteArray::fromBase64(m_resposta.campo(6).toLatin1()));
    // QSaveFile writes to a temporary file and replaces NomeArquivo only on commit, so a failed
    // write leaves an earlier file untouched.
    QSaveFile arquivo(NomeArquivo);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(conteudo) != conteudo.size() ||
        !arquivo.commit())
        throw ESatErro(QStringLiteral("Não foi possível gravar o arquivo: %1\r\n%2")
                           .arg(NomeArquivo, arquivo.errorString()));
    return resposta;
}

QString TSatDriver::AtivarSAT(int subComando, const QString& CNPJ, int cUF)
{
    // Only the digits of the CNPJ are logged and sent: "12.345/6" gives "123456". The lambda
    // captures by reference because comando calls it before this function returns.
    const QByteArray digitos = TextoSat::somenteDigitos(CNPJ).toLatin1();
    return comando(QStringLiteral("AtivarSAT( %1, %2, %3 )")
                       .arg(subComando)
                       .arg(QString::fromLatin1(digitos))
                       .arg(cUF),
                   [this, subComando, &digitos, cUF] {
                       const QByteArray codigo = codigoDeAtivacao();
                       return m_biblioteca.AtivarSAT(m_numeroSessao, subComando, codigo.constData(),
                                                     digitos.constData(), cUF);
                   });
}

QString TSatDriver::AssociarAssinatura(const QString& CNPJvalue, const QString& assinaturaCNPJs)
{
    const QByteArray digitos = TextoSat::somenteDigitos(CNPJvalue).toLatin1();
    // The library gets the signature in CP1252, while the log shows the text as given.
    const QByteArray assinatura = CodePage::paraCp1252(assinaturaCNPJs);
    return comando(QStringLiteral("AssociarAssinatura( ") + QString::fromLatin1(digitos) +
                       QStringLiteral(", ") + assinaturaCNPJs + QStringLiteral(" )"),
                   [this, &digitos, &assinatura] {
                       const QByteArray codigo = codigoDeAtivacao();
                       return m_biblioteca.AssociarAssinatura(m_numeroSessao, codigo.constData(),
                                                              digitos.constData(),
                                                              assinatura.constData());
                   });
}

QString TSatDriver::ConsultarNumeroSessao(int cNumeroDeSessao)
{
    bool recuperada = false;
    QString resposta = comando(
        QStringLiteral("ConsultarNumeroSessao( %1 )").arg(cNumeroDeSessao),
        [this, cNumeroDeSessao] {
            // Set inside the lambda, after iniciaComando has zeroed it, so verificaSessao accepts
            // an answer carrying cNumeroDeSessao instead of this command's own session.
            m_sessaoVerificar = cNumeroDeSessao;
            const QByteArray codigo = codigoDeAtivacao();
            return m_biblioteca.ConsultarNumeroSessao(m_numeroSessao, codigo.constData(),
                                                      cNumeroDeSessao);
        },
        &recuperada);
    // The answer repeats the queried session's own answer, so an authorised sale or cancellation
    // loads its document as the original command would have.
    if (!recuperada && m_resposta.codigoDeRetorno == kVendaAutorizada)
        carregaVenda();
    else if (!recuperada && m_resposta.codigoDeRetorno == kCancelamentoAutorizado)
        carregaCancelamento();
    return resposta;
}

QString TSatDriver::ConsultarUltimaSessaoFiscal(int sessaoEsperada)
{
    // The answer carries the session of the sale or cancellation it belongs to, not this one's.
    const bool validar = ValidarNumeroSessaoResposta;
    // Validation is switched off for this one command and restored on both the normal and the
    // exception path.
    ValidarNumeroSessaoResposta = false;
    QString resposta;
    try {
        resposta = comando(QStringLiteral("ConsultarUltimaSessaoFiscal"), [this] {
            const QByteArray codigo = codigoDeAtivacao();
            return m_biblioteca.ConsultarUltimaSessaoFiscal(m_numeroSessao, codigo.constData());
        });
    } catch (...) {
        ValidarNumeroSessaoResposta = validar;
        throw;
    }
    ValidarNumeroSessaoResposta = validar;
    // Loading depends on the answer's session, not on this command's, so an answer from another
    // session is returned untouched.
    if (m_resposta.numeroSessao == sessaoEsperada && m_resposta.codigoDeRetorno == kVendaAutorizada)
        carregaVenda();
    else if (m_resposta.numeroSessao == sessaoEsperada &&
             m_resposta.codigoDeRetorno == kCancelamentoAutorizado)
        carregaCancelamento();
    return resposta;
}

void TSatDriver::carregaVenda()
{
    // Field 7 carries the authorised document in base64; a missing field gives an empty document.
    QByteArray documento = QByteArray::fromBase64(m_resposta.campo(7).toLatin1());
    if (!TextoSat::temDeclaracao(documento))
        documento.prepend(TextoSat::kDeclaracaoUtf8);
    CFe().LoadFromXml(documento);
    if (!ConfigArquivos.SalvarCFe)
        return;
    const QString pasta =
        pastaComData(ConfigArquivos.PastaCFeVenda, QStringLiteral("VENDA"), CFe().DataEmissao());
    const QString nome =
        GravacaoSat::nomeDoDocumento(pasta, ConfigArquivos.PrefixoArqCFe, CFe().Chave(), {});
    // A failing write ends up in m_falhaDeCopia and the log instead of an exception.
    guardaCopia(QStringLiteral("  Gravando XML Venda recebido: "), pasta, nome, documento);
}

void TSatDriver::carregaCancelamento()
{
    const QByteArray documento = QByteArray::fromBase64(m_resposta.campo(7).toLatin1());
    CFeCanc().LoadFromXml(documento);
    if (!ConfigArquivos.SalvarCFeCanc)
        return;
    const QString pasta = pastaComData(ConfigArquivos.PastaCFeCancelamento,
                                       QStringLiteral("CANCELADO"), CFeCanc().DataEmissao());
    const QString nome = GravacaoSat::nomeDoDocumento(pasta, ConfigArquivos.PrefixoArqCFeCanc,
                                                      CFeCanc().Chave(), {});
    guardaCopia(QStringLiteral("  Gravando XML Cancelamento recebido: "), pasta, nome, documento);
}

void TSatDriver::guardaCopia(const QString& aDescricao, const QString& aPasta, const QString& aNome,
                             const QByteArray& aDocumento)
{
    try {
        log(aDescricao + GravacaoSat::grava(aPasta, aNome, aDocumento));
    } catch (const std::exception& e) {
        // Only std::exception is caught; its text, through mensagemDe, is both kept and logged
        // after the description.
        m_falhaDeCopia = mensagemDe(e);
        log(aDescricao + m_falhaDeCopia);
    }
}

QByteArray TSatDriver::codigoDeAtivacao() const
{
    QByteArray codigo;
    // Requested anew for every call; without a handler the code passed on is empty.
    if (OnGetcodigoDeAtivacao)
        OnGetcodigoDeAtivacao(codigo);
    return codigo;
}

QString TSatDriver::decodifica(const std::string& resposta) const
{
    // The size is passed explicitly so null bytes inside the answer are kept. Decoding follows
    // Config: UTF-8 when EhUTF8, otherwise CP1252.
    const QByteArray bytes(resposta.data(), qsizetype(resposta.size()));
    return Config.EhUTF8() ? QString::fromUtf8(bytes) : CodePage::deCp1252(bytes);
}

QString TSatDriver::pastaComData(const QString& configurada, const QString& padrao,
                                 const QDate& data) const
{
    // An invalid date, as passed for cancellations and tests, falls back to today's date from
    // Relogio.
    const QDate dia = data.isValid() ? data : Relogio::agora().date();
    return GravacaoSat::pasta(configurada, padrao, dia, ConfigArquivos, Config.emit_CNPJ);
}

QString TSatDriver::nomeComSessao(const QString& sufixo) const
{
    // The name is the prefix, a yyyyMMddHHmmss timestamp, a dash, the session zero-padded to six
    // digits, then the suffix and ".xml"; session 42 appears as "000042".
    return ConfigArquivos.PrefixoArqCFe +
           Relogio::agora().toString(QStringLiteral("yyyyMMddHHmmss")) + u'-' +
           QStringLiteral("%1").arg(m_numeroSessao, 6, 10, QChar(u'0')) + sufixo +
           QStringLiteral(".xml");
}

void TSatDriver::log(const QString& texto) const
{
    LogSat::grava(ArqLOG, texto);
}
