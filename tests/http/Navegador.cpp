/*
 * Starts a headless Chromium for the HTTP tests and drives one page of it through the DevTools
 * protocol over a pair of pipes. The browser reads commands on descriptor 3 and writes replies and
 * events on descriptor 4, each message being JSON ended by a NUL byte. The constructor spawns the
 * browser in its own process group, attaches to a new page target and keeps its session id;
 * comando sends one message and pumps recebe until the reply arrives. recebe splits the stream
 * into messages for trata, which queues replies and records load events and network requests. As a
 * result, abre, esperaAte and pedidos also see events that arrived while some command was waiting.
 */
#include "Navegador.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

// Each command's reply, and each page load in abre, gets this many milliseconds.
constexpr int kPrazoDoComandoMs = 30000;

// A descriptor moved above the ones the child gets its pipes at, closed on exec.
int acima(int aDescritor)
{
    // Takes the lowest free number from 10 up, so no pipe end sits at 0 to 4, which the spawn's
    // file actions open or overwrite before the dup2 of these ends; the copies are close-on-exec,
    // so the child keeps only what dup2 places at 3 and 4.
    const int novo = fcntl(aDescritor, F_DUPFD_CLOEXEC, 10);
    close(aDescritor);
    return novo;
}

// Judges the returned value the way JavaScript does: false, 0, an empty string, null and an absent
// value are false; any array or object, even an empty one, is true.
bool verdadeiro(const QJsonValue& aValor)
{
    switch (aValor.type()) {
    case QJsonValue::Bool:
        return aValor.toBool();
    case QJsonValue::Double:
        return aValor.toDouble() != 0;
    case QJsonValue::String:
        return !aValor.toString().isEmpty();
    case QJsonValue::Array:
    case QJsonValue::Object:
        return true;
    default:
        return false;
    }
}

} // namespace

QString Navegador::executavel()
{
    // An unset or empty VORANTIS_CHROMIUM falls back to the default path.
    const QString escolhido = qEnvironmentVariable("VORANTIS_CHROMIUM");
    return escolhido.isEmpty() ? QStringLiteral("/usr/bin/chromium") : escolhido;
}

Navegador::Navegador(int aLargura, int aAltura)
    : m_largura(aLargura)
    , m_altura(aAltura)
{
    const QString programa = executavel();
    // Checked first so that a missing browser fails with a readable message rather than a spawn
    // error.
    if (!QFileInfo(programa).isExecutable())
        throw std::runtime_error("headless Chromium is missing: " + programa.toStdString() +
                                 " is not there (scripts/setup installs Debian's chromium "
                                 "package: apt-get install chromium)");
    // paraEle carries commands to the browser, deleParaCa its answers back.
    int paraEle[2];
    int deleParaCa[2];
    if (pipe2(paraEle, O_CLOEXEC) != 0 || pipe2(deleParaCa, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make the pipes of the browser");
    paraEle[0] = acima(paraEle[0]);
    paraEle[1] = acima(paraEle[1]);
    deleParaCa[0] = acima(deleParaCa[0]);
    deleParaCa[1] = acima(deleParaCa[1]);

    const QByteArray perfil = m_perfil.caminho().toLocal8Bit();
    const QByteArray registro = m_perfil.arquivo(QStringLiteral("chromium.log")).toLocal8Bit();
    const QByteArray janela =
        "--window-size=" + QByteArray::number(aLargura) + ',' + QByteArray::number(aAltura);
    // The QByteArrays stay alive in this vector until the spawn, which keeps the pointers put into
    // argv valid.
    std::vector<QByteArray> argumentos{programa.toLocal8Bit(),
                                       "--headless",
                                       "--no-sandbox",
                                       "--disable-gpu",
                                       "--remote-debugging-pipe",
                                       "--user-data-dir=" + perfil,
                                       "--no-first-run",
                                       "--no-default-browser-check",
                                       "--disable-extensions",
                                       "--disable-sync",
                                       "--disable-background-networking",
                                       "--disable-component-update",
                                       "--disable-default-apps",
                                       "--disable-domain-reliability",
                                       "--disable-client-side-phishing-detection",
                                       "--disable-breakpad",
                                       "--no-pings",
                                       "--mute-audio",
                                       "--hide-scrollbars",
                                       "--lang=pt-BR",
                                       "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
                                       janela,
                                       "about:blank"};
    // argv must end with a null pointer.
    std::vector<char*> argv;
    argv.reserve(argumentos.size() + 1);
    for (QByteArray& argumento : argumentos)
        argv.push_back(argumento.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    // Standard input is empty; standard output and error go to chromium.log in the profile, which
    // erros reads back into exception messages.
    posix_spawn_file_actions_addopen(&acoes, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, 1, registro.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&acoes, 1, 2);
    // The remote debugging pipe reads commands on 3 and writes on 4.
    posix_spawn_file_actions_adddup2(&acoes, paraEle[0], 3);
    posix_spawn_file_actions_adddup2(&acoes, deleParaCa[1], 4);
    // A group of its own, so that its helper processes go with it.
    posix_spawnattr_t atributos;
    posix_spawnattr_init(&atributos);
    posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child the leader of a new group whose id is its pid, so kill(-m_pid)
    // reaches its helper processes too.
    posix_spawnattr_setpgroup(&atributos, 0);
    const int falha = posix_spawn(&m_pid, argv.front(), &acoes, &atributos, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    posix_spawnattr_destroy(&atributos);
    // The child's ends are closed whether or not the spawn worked; without this, reading would
    // never see end of file after the browser exits.
    close(paraEle[0]);
    close(deleParaCa[1]);
    m_escrita = paraEle[1];
    m_leitura = deleParaCa[0];
    if (falha != 0) {
        m_pid = -1;
        throw std::runtime_error("cannot start " + programa.toStdString() + ": " +
                                 std::strerror(falha));
    }
    // Non-blocking so recebe can drain everything waiting and stop at EAGAIN.
    fcntl(m_leitura, F_SETFL, fcntl(m_leitura, F_GETFL) | O_NONBLOCK);

    // Browser-level commands (last argument false): a new page target, then a flattened session on
    // it, whose id the page-level commands carry.
    const QJsonObject alvo =
        comando(QStringLiteral("Target.createTarget"),
                {{QStringLiteral("url"), QStringLiteral("about:blank")}}, false);
    m_sessao = comando(QStringLiteral("Target.attachToTarget"),
                       {{QStringLiteral("targetId"), alvo.value(QStringLiteral("targetId"))},
                        {QStringLiteral("flatten"), true}},
                       false)
                   .value(QStringLiteral("sessionId"))
                   .toString();
    // Page.enable brings the load events trata counts for abre; Network.enable brings the requests
    // that fill pedidos.
    comando(QStringLiteral("Page.enable"));
    comando(QStringLiteral("Network.enable"));
    // Fixes the viewport at the requested size and scale 1; captura returns to this size after
    // each screenshot.
    comando(QStringLiteral("Emulation.setDeviceMetricsOverride"),
            {{QStringLiteral("width"), m_largura},
             {QStringLiteral("height"), m_altura},
             {QStringLiteral("deviceScaleFactor"), 1},
             {QStringLiteral("mobile"), false}});
}

Navegador::~Navegador()
{
    // Browser.close may fail or time out after 30 seconds; either way the process group is killed
    // below.
    if (m_pid > 0) {
        try {
            comando(QStringLiteral("Browser.close"), {}, false);
        } catch (const std::exception&) {
            // Ended below all the same.
        }
    }
    if (m_escrita >= 0)
        close(m_escrita);
    if (m_leitura >= 0)
        close(m_leitura);
    if (m_pid <= 0)
        return;
    // Polls every 20 ms for up to 10 seconds; even after the browser exits, its group is killed so
    // that helpers left behind do not outlive it.
    const QDeadlineTimer prazo(10000);
    while (!prazo.hasExpired()) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            kill(-m_pid, SIGKILL);
            return;
        }
        usleep(20000);
    }
    // Out of time: killed, then reaped with a blocking wait.
    kill(-m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
}

QString Navegador::erros() const
{
    // Only the last 4000 bytes of the log, or empty text when it cannot be opened, to keep error
    // messages short.
    QFile registro(m_perfil.arquivo(QStringLiteral("chromium.log")));
    if (!registro.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(registro.readAll().right(4000));
}

QJsonObject Navegador::comando(const QString& aMetodo, const QJsonObject& aParametros,
                               bool aNaPagina)
{
    // Ids grow from 1 so that each reply can be matched to its command.
    const int id = ++m_ultimoId;
    QJsonObject mensagem{{QStringLiteral("id"), id},
                         {QStringLiteral("method"), aMetodo},
                         {QStringLiteral("params"), aParametros}};
    // Page-level commands carry the session from attachToTarget; browser-level ones go without it.
    if (aNaPagina)
        mensagem.insert(QStringLiteral("sessionId"), m_sessao);
    // The NUL byte ends the message on the pipe.
    const QByteArray bytes = QJsonDocument(mensagem).toJson(QJsonDocument::Compact) + '\0';
    // Loops over partial writes, retrying when interrupted; a write of zero or an error means the
    // pipe is gone.
    for (qsizetype escrito = 0; escrito < bytes.size();) {
        const ssize_t n = write(m_escrita, bytes.constData() + escrito,
                                static_cast<size_t>(bytes.size() - escrito));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("the browser closed its pipe: " + erros().toStdString());
        escrito += n;
    }
    const QDeadlineTimer prazo(kPrazoDoComandoMs);
    while (!prazo.hasExpired()) {
        // Replies to other ids stay queued; the matching one is taken out so it is returned only
        // once.
        for (qsizetype i = 0; i < m_respostas.size(); ++i) {
            if (m_respostas[i].value(QStringLiteral("id")).toInt() != id)
                continue;
            const QJsonObject resposta = m_respostas.takeAt(i);
            if (resposta.contains(QStringLiteral("error")))
                throw std::runtime_error(
                    aMetodo.toStdString() + ": " +
                    QJsonDocument(resposta.value(QStringLiteral("error")).toObject())
                        .toJson(QJsonDocument::Compact)
                        .toStdString());
            return resposta.value(QStringLiteral("result")).toObject();
        }
        // Each recebe waits at most 100 ms, so the deadline is checked at least that often; it
        // returns false only once the pipe has closed.
        if (!recebe(100))
            throw std::runtime_error("the browser closed its pipe: " + erros().toStdString());
    }
    throw std::runtime_error(aMetodo.toStdString() + ": the browser did not answer");
}

bool Navegador::recebe(int aMs)
{
    // A timeout or a failed poll is not treated as closed: nothing came, and the caller checks its
    // own deadline.
    pollfd espera{m_leitura, POLLIN, 0};
    if (poll(&espera, 1, aMs) <= 0)
        return true;
    char bloco[65536];
    // Reads until EAGAIN; end of file or any other error means the browser closed its end.
    for (;;) {
        const ssize_t n = read(m_leitura, bloco, sizeof bloco);
        if (n > 0) {
            m_recebido.append(bloco, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        return false;
    }
    // Each complete message up to a NUL goes to trata in order, and a partial one stays buffered
    // for the next call; text that is not a JSON object arrives as an empty object, which trata
    // ignores.
    for (qsizetype fim = m_recebido.indexOf('\0'); fim >= 0; fim = m_recebido.indexOf('\0')) {
        trata(QJsonDocument::fromJson(m_recebido.left(fim)).object());
        m_recebido.remove(0, fim + 1);
    }
    return true;
}

void Navegador::trata(const QJsonObject& aMensagem)
{
    // Replies carry an id, events a method; events other than the two below are dropped.
    if (aMensagem.contains(QStringLiteral("id"))) {
        m_respostas.append(aMensagem);
        return;
    }
    const QString metodo = aMensagem.value(QStringLiteral("method")).toString();
    const QJsonObject parametros = aMensagem.value(QStringLiteral("params")).toObject();
    if (metodo == QStringLiteral("Page.loadEventFired")) {
        ++m_cargas;
    } else if (metodo == QStringLiteral("Network.requestWillBeSent")) {
        const QJsonObject pedido = parametros.value(QStringLiteral("request")).toObject();
        m_pedidos.append({pedido.value(QStringLiteral("url")).toString(),
                          pedido.value(QStringLiteral("method")).toString(),
                          pedido.value(QStringLiteral("headers")).toObject()});
    }
}

void Navegador::abre(const QString& aUrl)
{
    // Through a blank page, so that an address that differs from the current one only in its
    // fragment loads the page again instead of moving within it.
    for (const QString& url : {QStringLiteral("about:blank"), aUrl}) {
        // Cleared at each step, so after abre the list holds only requests made since navigating
        // to aUrl.
        m_pedidos.clear();
        // Read before navigating: a load event that arrives while Page.navigate's reply is awaited
        // is already counted by trata and ends the wait at once.
        const int cargas = m_cargas;
        const QJsonObject resultado =
            comando(QStringLiteral("Page.navigate"), {{QStringLiteral("url"), url}});
        // A navigation failure, such as an unreachable address, comes back as errorText in the
        // result, not as a protocol error.
        if (resultado.contains(QStringLiteral("errorText")))
            throw std::runtime_error(
                url.toStdString() + ": " +
                resultado.value(QStringLiteral("errorText")).toString().toStdString());
        const QDeadlineTimer prazo(kPrazoDoComandoMs);
        while (m_cargas == cargas && !prazo.hasExpired())
            if (!recebe(100))
                throw std::runtime_error("the browser closed its pipe: " + erros().toStdString());
        if (m_cargas == cargas)
            throw std::runtime_error(url.toStdString() + ": the page did not load");
    }
}

// Promises are awaited and the result is returned as JSON; a thrown exception becomes a
// std::runtime_error carrying its details.
QJsonValue Navegador::avalia(const QString& aExpressao)
{
    const QJsonObject resultado =
        comando(QStringLiteral("Runtime.evaluate"), {{QStringLiteral("expression"), aExpressao},
                                                     {QStringLiteral("returnByValue"), true},
                                                     {QStringLiteral("awaitPromise"), true}});
    if (resultado.contains(QStringLiteral("exceptionDetails")))
        throw std::runtime_error(
            aExpressao.toStdString() + ": " +
            QJsonDocument(resultado.value(QStringLiteral("exceptionDetails")).toObject())
                .toJson(QJsonDocument::Compact)
                .toStdString());
    // An undefined result has no value field, so an undefined QJsonValue comes back, which
    // verdadeiro judges false.
    return resultado.value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
}

// Returns the first truthy value, or the last falsy one once aMs has passed, so callers must check
// it; one evaluation is made even with aMs of 0.
QJsonValue Navegador::esperaAte(const QString& aExpressao, int aMs)
{
    const QDeadlineTimer prazo(aMs);
    QJsonValue valor;
    for (;;) {
        valor = avalia(aExpressao);
        if (verdadeiro(valor) || prazo.hasExpired())
            return valor;
        // Waits up to 100 ms between tries, taking in events meanwhile.
        if (!recebe(100))
            throw std::runtime_error("the browser closed its pipe: " + erros().toStdString());
    }
}

const QList<Navegador::Pedido>& Navegador::pedidos()
{
    // Takes in events already waiting, without blocking, so requests reported after abre returned
    // are listed too.
    recebe(0);
    return m_pedidos;
}

QByteArray Navegador::captura()
{
    // Example: an 800-pixel viewport with a page 2400 pixels tall gives a 2400-pixel image; a page
    // shorter than the viewport keeps 800.
    const int altura =
        std::max(m_altura, avalia(QStringLiteral("document.documentElement.scrollHeight")).toInt());
    const auto tamanho = [this](int aAltura) {
        comando(QStringLiteral("Emulation.setDeviceMetricsOverride"),
                {{QStringLiteral("width"), m_largura},
                 {QStringLiteral("height"), aAltura},
                 {QStringLiteral("deviceScaleFactor"), 1},
                 {QStringLiteral("mobile"), false}});
    };
    tamanho(altura);
    const QJsonObject imagem = comando(QStringLiteral("Page.captureScreenshot"),
                                       {{QStringLiteral("format"), QStringLiteral("png")}});
    // Restored so that later pages and screenshots start at the configured size.
    tamanho(m_altura);
    return QByteArray::fromBase64(imagem.value(QStringLiteral("data")).toString().toLatin1());
}
