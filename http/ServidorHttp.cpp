/*
 * Serves the front's HTTP API. Each route first counts the request, then checks the method and the
 * role of the bearer token, validates the query, and answers through RespostaHttp. Posted sales
 * and cancellations are stored through m_cupons and may wait for their coupon in m_esperas, where
 * coupon reads wait too. The pool's routes read m_pool, and the outcome long poll goes to
 * m_desfechos. Database or pool failures become 503 with the exception's message. The routes are
 * set in the constructor, but no request arrives until escuta has bound the gate.
 */
#include "http/ServidorHttp.h"

#include "common/Erro.h"
#include "http/ContagemHttp.h"
#include "http/DocumentoRecebido.h"
#include "http/EstadoDoMonitor.h"
#include "http/JsonDoCupom.h"
#include "http/JsonDoPool.h"
#include "http/MetricasHttp.h"
#include "http/PaginaDeEstado.h"
#include "http/PortaoHttp.h"
#include "http/RespostaHttp.h"

#include <QCryptographicHash>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QUrlQuery>

using Status = QHttpServerResponder::StatusCode;
using Metodo = QHttpServerRequest::Method;

namespace
{

// The longest Idempotency-Key accepted, in bytes; chaveValida refuses anything longer.
constexpr qsizetype kMaiorChave = 100;
// The longest venda accepted, in characters; postaCupom answers 400 above it.
constexpr qsizetype kMaiorVenda = 30;

// Takes the token after a case-insensitive "Bearer " prefix, e.g. "bearer  abc " gives "abc". Any
// other scheme, or no header, gives an empty array, which autoriza treats as no token.
QByteArray tokenDoPedido(const QHttpServerRequest& aPedido)
{
    const QByteArray autorizacao = aPedido.value("Authorization").trimmed();
    if (!autorizacao.toLower().startsWith("bearer "))
        return {};
    return autorizacao.mid(7).trimmed();
}

// A key the table can hold as it came: printable ASCII, no longer than its column.
bool chaveValida(const QByteArray& aChave)
{
    if (aChave.isEmpty() || aChave.size() > kMaiorChave)
        return false;
    // Bytes are tested as signed char, so anything from 0x80 up is negative and fails the first
    // test, as do space and control characters.
    for (const char c : aChave)
        if (c < 0x21 || c > 0x7e)
            return false;
    return true;
}

// Returns the item only when it parses whole as a qint64 above zero. An absent item reads as empty
// and fails toLongLong, so it gives nothing, as do "0", "-3" and "2x".
std::optional<qint64> inteiroPositivo(const QUrlQuery& aConsulta, const QString& aNome)
{
    bool numero = false;
    const qint64 valor = aConsulta.queryItemValue(aNome).toLongLong(&numero);
    if (!numero || valor <= 0)
        return std::nullopt;
    return valor;
}

// Seconds to wait, 0 when not asked for; nothing when the value is not 0 to the maximum.
std::optional<int> esperaPedida(const QUrlQuery& aConsulta, int aMaxima)
{
    // An absent item means no wait. A present but empty one fails to parse and is refused. With
    // aMaxima 60, "" and "61" give nothing and "60" gives 60.
    if (!aConsulta.hasQueryItem(QStringLiteral("esperar")))
        return 0;
    bool numero = false;
    const int segundos = aConsulta.queryItemValue(QStringLiteral("esperar")).toInt(&numero);
    if (!numero || segundos < 0 || segundos > aMaxima)
        return std::nullopt;
    return segundos;
}

// A SHA-256 hex digest of the request's content, handed to m_cupons.insere as pedido.resumo. Each
// field ends with a newline so fields cannot run together: caixa 1 with venda "23" hashes
// "1\n23\n", while caixa 12 with venda "3" hashes "12\n3\n". A sale has no serie and hashes 0 in
// its place.
QString resumoDe(const TPedidoHttp& aPedido)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QString campos = QStringLiteral("%1\n%2\n%3\n%4\n")
                               .arg(aPedido.tipo)
                               .arg(aPedido.caixa)
                               .arg(aPedido.venda)
                               .arg(aPedido.serie.value_or(0));
    hash.addData(campos.toUtf8());
    hash.addData(aPedido.documento.toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

void respondeCupom(QHttpServerResponder&& aResponder, const std::optional<TCupomHttp>& aCupom,
                   bool aComXml)
{
    // Takes the responder into a local so it is consumed here whichever branch answers. A missing
    // coupon is a 404; a coupon that is found is answered as JSON, with the XML only when aComXml
    // is set.
    QHttpServerResponder responder(std::move(aResponder));
    if (!aCupom) {
        RespostaHttp::erro(responder, Status::NotFound, QStringLiteral("cupom inexistente"));
        return;
    }
    RespostaHttp::json(responder, jsonDoCupom(*aCupom, aComXml));
}

} // namespace

// Members are built in declaration order, so m_cupons exists before m_esperas receives it, and
// m_pool before m_desfechos. Reordering the declarations in the header would hand them unbuilt
// objects.
TServidorHttp::TServidorHttp(const QString& aArquivoDeTokens, const TEstadoDoMonitor& aEstado)
    : m_tokens(aArquivoDeTokens)
    , m_esperas(m_cupons)
    , m_estado(aEstado)
{
    defineRotas();
}

TServidorHttp::~TServidorHttp() = default;

quint16 TServidorHttp::escuta(const TEnderecoHttp& aEndereco)
{
    // The gate applies kLimiteDoCorpo to each connection before QHttpServer reads a body. It stays
    // in the unique_ptr until listen succeeds, so a failed listen frees it as the exception
    // leaves. Only then is it released and bound to m_http.
    auto portao = std::make_unique<TPortaoHttp>(kLimiteDoCorpo);
    if (!portao->listen(aEndereco.host, aEndereco.porta))
        throw EVorantis(QStringLiteral("não foi possível escutar HTTP em %1: %2")
                            .arg(aEndereco.texto(), portao->errorString()));
    m_portao = portao.release();
    m_http.bind(m_portao);
    // The bound port, which is the one the system chose when aEndereco.porta is 0.
    return m_portao->serverPort();
}

bool TServidorHttp::autoriza(const QHttpServerRequest& aPedido, QHttpServerResponder& aResponder,
                             PapelHttp aExigido)
{
    const QByteArray token = tokenDoPedido(aPedido);
    // An empty token never reaches the token file. Both an empty token and an unknown hash get
    // 401.
    const auto papel = token.isEmpty() ? std::nullopt : m_tokens.papelDe(token);
    if (!papel) {
        RespostaHttp::erro(aResponder, Status::Unauthorized,
                           QStringLiteral("token ausente ou desconhecido"));
        return false;
    }
    // The role must equal aExigido exactly: a leitura token on a pdv route gets 403, and so does a
    // pdv token on a leitura route.
    if (*papel != aExigido) {
        RespostaHttp::erro(
            aResponder, Status::Forbidden,
            QStringLiteral("o token de %1 não permite esta operação").arg(nomeDoPapelHttp(*papel)));
        return false;
    }
    return true;
}

void TServidorHttp::defineRotas()
{
    // Each route is counted under its pattern, so a coupon's id makes no series of its own.
    using Atende = std::function<void(const QHttpServerRequest&, QHttpServerResponder&&)>;
    // Wraps a handler so the request is counted under aRota before the handler runs. The pattern
    // is captured by value because the wrapper outlives this call.
    const auto rota = [this](const QString& aRota, Atende aAtende) {
        m_http.route(aRota,
                     [aRota, aAtende = std::move(aAtende)](const QHttpServerRequest& aPedido,
                                                           QHttpServerResponder&& aResponder) {
                         TContagemHttp::doProcesso().pedido(aRota);
                         aAtende(aPedido, std::move(aResponder));
                     });
    };
    rota(QStringLiteral("/v1/vendas"),
         [this](const QHttpServerRequest& aPedido, QHttpServerResponder&& aResponder) {
             postaCupom(QStringLiteral("V"), aPedido, std::move(aResponder));
         });
    rota(QStringLiteral("/v1/cancelamentos"),
         [this](const QHttpServerRequest& aPedido, QHttpServerResponder&& aResponder) {
             postaCupom(QStringLiteral("C"), aPedido, std::move(aResponder));
         });
    // Registered directly because its handler takes the id from the path. It is counted under the
    // fixed name /v1/cupons/{id}, never under the actual path.
    m_http.route(QStringLiteral("/v1/cupons/<arg>"),
                 [this](const QString& aId, const QHttpServerRequest& aPedido,
                        QHttpServerResponder&& aResponder) {
                     TContagemHttp::doProcesso().pedido(QStringLiteral("/v1/cupons/{id}"));
                     leCupom(aId, aPedido, std::move(aResponder));
                 });
    rota(QStringLiteral("/v1/aparelhos"),
         [this](const QHttpServerRequest& aPedido, QHttpServerResponder&& aResponder) {
             lePool(aPedido, std::move(aResponder), [this](QHttpServerResponder& aPronto) {
                 RespostaHttp::json(aPronto, jsonDosAparelhos(m_pool.aparelhos()));
             });
         });
    rota(QStringLiteral("/v1/fila"),
         [this](const QHttpServerRequest& aPedido, QHttpServerResponder&& aResponder) {
             lePool(aPedido, std::move(aResponder), [this](QHttpServerResponder& aPronto) {
                 RespostaHttp::json(aPronto, jsonDaFila(m_pool.fila()));
             });
         });
    rota(QStringLiteral("/metrics"),
         [this](const QHttpServerRequest& aPedido, QHttpServerResponder&& aResponder) {
             lePool(aPedido, std::move(aResponder),
                    [this](QHttpServerResponder& aPronto) { metricas(aPronto); });
         });
    rota(QStringLiteral("/v1/desfechos"),
         [this](const QHttpServerRequest& aPedido, QHttpServerResponder&& aResponder) {
             // Capturing by reference holds here because lePool calls aLe before it returns, while
             // aPedido is still alive.
             lePool(aPedido, std::move(aResponder), [&](QHttpServerResponder& aPronto) {
                 m_desfechos.atende(aPedido.query(), kEsperaMaxima, aPronto);
             });
         });
    rota(QStringLiteral("/"),
         [](const QHttpServerRequest& aPedido, QHttpServerResponder&& aResponder) {
             PaginaDeEstado::responde(aPedido, std::move(aResponder));
         });
    rota(QStringLiteral("/saude"),
         [this](const QHttpServerRequest&, QHttpServerResponder&& aResponder) {
             saude(std::move(aResponder));
         });
    // Any path that no route matches is counted as outra and answered 404 in the same JSON error
    // shape.
    m_http.setMissingHandler([](const QHttpServerRequest&, QHttpServerResponder&& aResponder) {
        TContagemHttp::doProcesso().pedido(QStringLiteral("outra"));
        RespostaHttp::erro(aResponder, Status::NotFound, QStringLiteral("caminho inexistente"));
    });
}

void TServidorHttp::postaCupom(const QString& aTipo, const QHttpServerRequest& aPedido,
                               QHttpServerResponder&& aResponder)
{
    QHttpServerResponder responder(std::move(aResponder));
    // Checks run in this order: method (405), token (401/403), query (400), Idempotency-Key (400),
    // body. Only after all of them is the database touched.
    if (aPedido.method() != Metodo::Post) {
        RespostaHttp::erro(responder, Status::MethodNotAllowed, QStringLiteral("use POST"));
        return;
    }
    if (!autoriza(aPedido, responder, PapelHttp::Pdv))
        return;
    const QUrlQuery consulta = aPedido.query();
    const auto caixa = inteiroPositivo(consulta, QStringLiteral("caixa"));
    const QString venda = consulta.queryItemValue(QStringLiteral("venda"), QUrl::FullyDecoded);
    const auto serie = inteiroPositivo(consulta, QStringLiteral("serie"));
    const auto espera = esperaPedida(consulta, kEsperaMaxima);
    // caixa arrives as a qint64 and must also fit in a qint32, so 3000000000 is refused. serie is
    // required only for a cancellation; for a sale it is parsed and then dropped.
    if (!caixa || *caixa > std::numeric_limits<qint32>::max() || venda.isEmpty() ||
        venda.size() > kMaiorVenda || (aTipo == QStringLiteral("C") && !serie) || !espera) {
        RespostaHttp::erro(
            responder, Status::BadRequest,
            aTipo == QStringLiteral("C")
                ? QStringLiteral("dê serie e caixa (números positivos), venda (até 30 "
                                 "caracteres) e, se quiser, esperar (0 a 60 segundos)")
                : QStringLiteral("dê caixa (número positivo), venda (até 30 caracteres) e, se "
                                 "quiser, esperar (0 a 60 segundos)"));
        return;
    }
    // A null key, which is how the code treats an absent header, skips validation. Any other key,
    // empty included, must pass chaveValida.
    const QByteArray chave = aPedido.value("Idempotency-Key");
    if (!chave.isNull() && !chaveValida(chave)) {
        RespostaHttp::erro(responder, Status::BadRequest,
                           QStringLiteral("Idempotency-Key: até 100 caracteres ASCII visíveis"));
        return;
    }
    // DocumentoRecebido::le yields either the document text or a refusal that carries its own HTTP
    // status and message, and the refusal is answered as it is.
    const auto documento = DocumentoRecebido::le(aPedido.value("Content-Type"), aPedido.body());
    if (const auto* recusa = std::get_if<TRecusaDoDocumento>(&documento)) {
        RespostaHttp::erro(responder, static_cast<Status>(recusa->status), recusa->mensagem);
        return;
    }
    TPedidoHttp pedido;
    pedido.tipo = aTipo;
    pedido.caixa = static_cast<qint32>(*caixa);
    pedido.venda = venda;
    if (aTipo == QStringLiteral("C"))
        pedido.serie = serie;
    pedido.documento = std::get<QString>(documento);
    pedido.chave = QString::fromLatin1(chave);
    // The digest is taken after every field is set, because it covers tipo, caixa, venda, serie
    // and documento.
    pedido.resumo = resumoDe(pedido);
    try {
        const TInsercaoHttp insercao = m_cupons.insere(pedido);
        // A key already bound to a request with different content gets 409, and the message names
        // that request's coupon.
        if (insercao.resultado == TInsercaoHttp::Resultado::ChaveDeOutroPedido) {
            RespostaHttp::erro(responder, Status::Conflict,
                               QStringLiteral("a Idempotency-Key já foi usada noutro pedido "
                                              "(cupom %1)")
                                   .arg(insercao.id));
            return;
        }
        // Only a newly created coupon is announced to the outcome waiters. Any other result that
        // is not a conflict is answered below without being announced again.
        if (insercao.resultado == TInsercaoHttp::Resultado::Criado)
            m_desfechos.enfileirado(insercao.id);
        // With esperar above 0, the responder and the wait in milliseconds (5 s gives 5000) go to
        // m_esperas, which answers through the lambda. This route never includes the XML.
        if (*espera > 0) {
            m_esperas.espera(
                insercao.id, false, *espera * 1000, responder,
                [](QHttpServerResponder&& aPronto, const std::optional<TCupomHttp>& aCupom) {
                    respondeCupom(std::move(aPronto), aCupom, false);
                });
            return;
        }
        // With no wait, the answer is 201 with the coupon id and processing status A.
        RespostaHttp::json(responder,
                           {{QStringLiteral("id"), insercao.id},
                            {QStringLiteral("status_processamento"), QStringLiteral("A")}},
                           Status::Created);
    } catch (const std::exception& e) {
        // Database or wait failures become 503. simplified() collapses the message's line breaks
        // and runs of whitespace into single spaces.
        RespostaHttp::erro(responder, Status::ServiceUnavailable, mensagemDe(e).simplified());
    }
}

void TServidorHttp::leCupom(const QString& aId, const QHttpServerRequest& aPedido,
                            QHttpServerResponder&& aResponder)
{
    QHttpServerResponder responder(std::move(aResponder));
    if (aPedido.method() != Metodo::Get) {
        RespostaHttp::erro(responder, Status::MethodNotAllowed, QStringLiteral("use GET"));
        return;
    }
    if (!autoriza(aPedido, responder, PapelHttp::Pdv))
        return;
    bool numero = false;
    const qint32 id = aId.toInt(&numero);
    const QUrlQuery consulta = aPedido.query();
    // The wait is checked before the id, so a bad esperar gets 400 even for an id that would get
    // 404.
    const auto espera = esperaPedida(consulta, kEsperaMaxima);
    if (!espera) {
        RespostaHttp::erro(responder, Status::BadRequest,
                           QStringLiteral("esperar: de 0 a 60 segundos"));
        return;
    }
    // An id that is not a positive int32, e.g. "abc" or "0", gets 404 without touching the
    // database.
    if (!numero || id <= 0) {
        RespostaHttp::erro(responder, Status::NotFound, QStringLiteral("cupom inexistente"));
        return;
    }
    // The XML is included only for xml=1 exactly; any other value, or none, leaves it out.
    const bool comXml = consulta.queryItemValue(QStringLiteral("xml")) == QStringLiteral("1");
    try {
        // Even with no wait, the answer goes through m_esperas, with a wait of 0 ms.
        m_esperas.espera(
            id, comXml, *espera * 1000, responder,
            [comXml](QHttpServerResponder&& aPronto, const std::optional<TCupomHttp>& aCupom) {
                respondeCupom(std::move(aPronto), aCupom, comXml);
            });
    } catch (const std::exception& e) {
        RespostaHttp::erro(responder, Status::ServiceUnavailable, mensagemDe(e).simplified());
    }
}

void TServidorHttp::saude(QHttpServerResponder&& aResponder)
{
    QHttpServerResponder responder(std::move(aResponder));
    // This route takes no token. The monitor's reasons are listed, and a failed database check
    // goes ahead of them.
    QStringList motivos = m_estado.motivos();
    try {
        m_cupons.verifica();
    } catch (const std::exception&) {
        // Only the fact: this call needs no token, so it tells nothing of the database.
        motivos.prepend(QStringLiteral("banco de dados fora de alcance"));
    }
    // ok is true only when there are no reasons at all, and the status follows it: 200, or 503
    // with the reasons listed.
    QJsonObject corpo{{QStringLiteral("ok"), motivos.isEmpty()}};
    if (!motivos.isEmpty())
        corpo.insert(QStringLiteral("motivos"), QJsonArray::fromStringList(motivos));
    RespostaHttp::json(responder, corpo,
                       motivos.isEmpty() ? Status::Ok : Status::ServiceUnavailable);
}

void TServidorHttp::lePool(const QHttpServerRequest& aPedido, QHttpServerResponder&& aResponder,
                           const std::function<void(QHttpServerResponder&)>& aLe)
{
    QHttpServerResponder responder(std::move(aResponder));
    if (aPedido.method() != Metodo::Get) {
        RespostaHttp::erro(responder, Status::MethodNotAllowed, QStringLiteral("use GET"));
        return;
    }
    // These routes need exactly the leitura role. Exceptions from the pool or from the long poll
    // become 503.
    if (!autoriza(aPedido, responder, PapelHttp::Leitura))
        return;
    try {
        aLe(responder);
    } catch (const std::exception& e) {
        RespostaHttp::erro(responder, Status::ServiceUnavailable, mensagemDe(e).simplified());
    }
}

void TServidorHttp::metricas(QHttpServerResponder& aResponder)
{
    // Each part of the pool's state is read once. The waiting count adds the coupon waits to the
    // outcome waits.
    const TFilaHttp fila = m_pool.fila();
    const QList<TResultadosHttp> resultados = m_pool.resultados();
    const TMetricasHttp metricas{fila, m_pool.aparelhosEmQuarentena(), resultados,
                                 m_esperas.emEspera() + m_desfechos.emEspera(),
                                 TContagemHttp::doProcesso()};
    RespostaHttp::texto(aResponder, MetricasHttp::texto(metricas), MetricasHttp::kTipoDoConteudo);
}
