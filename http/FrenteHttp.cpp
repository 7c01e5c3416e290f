/*
 * Runs the HTTP server on a dedicated QThread. An anchor QObject living on that thread receives
 * blocking queued calls, so the server is built, bound and destroyed there while the caller waits.
 * An exception thrown inside that work is carried back and rethrown in the caller.
 */
#include "http/FrenteHttp.h"

#include "common/Erro.h"
#include "http/ServidorHttp.h"

#include <exception>

std::unique_ptr<TFrenteHttp> TFrenteHttp::daConfiguracao(const TEstadoDoMonitor& aEstado)
{
    const auto endereco = ConfiguracaoHttp::endereco();
    if (!endereco)
        return nullptr;
    return std::make_unique<TFrenteHttp>(*endereco, ConfiguracaoHttp::arquivoDeTokens(), aEstado);
}

TFrenteHttp::TFrenteHttp(const TEnderecoHttp& aEndereco, const QString& aArquivoDeTokens,
                         const TEstadoDoMonitor& aEstado)
    : m_ancora(std::make_unique<QObject>())
    , m_endereco(aEndereco)
{
    m_thread.setObjectName(QStringLiteral("HTTP"));
    m_ancora->moveToThread(&m_thread);
    m_thread.start();
    try {
        // The server is created on the HTTP thread so its sockets belong to that thread, and
        // m_servidor is set only after listening succeeded.
        naThread([&] {
            auto servidor = std::make_unique<TServidorHttp>(aArquivoDeTokens, aEstado);
            m_endereco.porta = servidor->escuta(aEndereco);
            m_servidor = std::move(servidor);
        });
    } catch (...) {
        // Stops and joins the thread before the exception leaves the constructor, so that the
        // QThread member is never destroyed while it is still running.
        m_thread.quit();
        m_thread.wait();
        throw;
    }
}

TFrenteHttp::~TFrenteHttp()
{
    // The server's sockets and timers belong to the thread: they go there.
    naThread([this] { m_servidor.reset(); });
    m_thread.quit();
    m_thread.wait();
}

void TFrenteHttp::naThread(const std::function<void()>& aTrabalho)
{
    std::exception_ptr falha;
    // This must be called from a thread other than m_thread, since a blocking queued call into
    // one's own thread never returns.
    QMetaObject::invokeMethod(
        m_ancora.get(),
        [&] {
            try {
                aTrabalho();
            } catch (...) {
                falha = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    // The exception captured on the HTTP thread is rethrown here, on the caller's thread, which
    // stayed blocked until the work ended.
    if (falha)
        std::rethrow_exception(falha);
}
