/*
 * Serves the status page embedded in the resources and derives its Content-Security-Policy from
 * the page itself. The first inline script block and the first style block are hashed with
 * SHA-256, so only those may run. The page and its policy are built once, on first use, and shared
 * by every response.
 */
#include "http/PaginaDeEstado.h"

#include "http/RespostaHttp.h"

#include <QCryptographicHash>
#include <QFile>

// Q_INIT_RESOURCE has to be called outside any namespace, which is why this function sits at file
// scope.
static void carregaRecursosDaPagina()
{
    Q_INIT_RESOURCE(pagina);
}

namespace
{

struct Pagina {
    QByteArray corpo;
    QByteArray politica;
};

// The hash of what lies between the first <aTag> and its end, as CSP wants it.
QByteArray hashDoBloco(const QByteArray& aHtml, const QByteArray& aTag)
{
    const QByteArray abre = '<' + aTag + '>';
    const qsizetype inicio = aHtml.indexOf(abre);
    // The closing tag is searched for from the opening one. When the opening tag is missing,
    // inicio is -1 and the check below returns empty.
    const qsizetype fim = aHtml.indexOf("</" + aTag + '>', inicio);
    if (inicio < 0 || fim < 0)
        return {};
    // The hash covers exactly the bytes between the tags, whitespace included, because CSP hashes
    // the element's text verbatim.
    const QByteArray bloco = aHtml.mid(inicio + abre.size(), fim - inicio - abre.size());
    return "'sha256-" + QCryptographicHash::hash(bloco, QCryptographicHash::Sha256).toBase64() +
           "'";
}

Pagina carrega()
{
    carregaRecursosDaPagina();
    QFile arquivo(QStringLiteral(":/pagina/estado.html"));
    Pagina pagina;
    // If the resource cannot be opened, the body stays empty and both hashes are empty, so
    // script-src and style-src name no source.
    if (arquivo.open(QIODevice::ReadOnly))
        pagina.corpo = arquivo.readAll();
    pagina.politica = "default-src 'none'; script-src " + hashDoBloco(pagina.corpo, "script") +
                      "; style-src " + hashDoBloco(pagina.corpo, "style") +
                      "; connect-src 'self'; base-uri 'none'; form-action 'none'; "
                      "frame-ancestors 'none'";
    return pagina;
}

const Pagina& pagina()
{
    // A function-local static is initialized once, thread-safely, on the first call to either
    // responde or politica.
    static const Pagina carregada = carrega();
    return carregada;
}

} // namespace

QByteArray PaginaDeEstado::politica()
{
    return pagina().politica;
}

void PaginaDeEstado::responde(const QHttpServerRequest& aPedido, QHttpServerResponder&& aResponder)
{
    QHttpServerResponder responder(std::move(aResponder));
    // Any method other than GET gets 405.
    if (aPedido.method() != QHttpServerRequest::Method::Get) {
        RespostaHttp::erro(responder, RespostaHttp::Status::MethodNotAllowed,
                           QStringLiteral("use GET"));
        return;
    }
    RespostaHttp::html(responder, pagina().corpo, pagina().politica);
}
