/*
 * Turns the command line of the pdv tool into a TArgumentosPdv, raising EUso with a one-line
 * message at the first problem. leArgumentos reads the command name first, then walks the
 * remaining words. A word starting with -- must be in that command's list from opcoesDe and appear
 * once; it takes the next word as its value, which aplica checks and stores. Other words are kept
 * as positional files. confereHttp then settles the token against --http and the environment, and
 * last come each command's own demands on files, --vendas and --serie.
 */
#include "tools/pdv/Argumentos.h"

#include <QHash>
#include <limits>

namespace
{

using Comando = TArgumentosPdv::Comando;

// The options each command takes; every one of them has a value.
const QHash<Comando, QStringList>& opcoesDe()
{
    // Built once, on first use. leArgumentos refuses any option missing from a command's list
    // before aplica sees it, so --serie with venda is an error, and aplica needs no branch for
    // unknown options.
    static const QHash<Comando, QStringList> opcoes{
        {Comando::Venda,
         {QStringLiteral("--caixa"), QStringLiteral("--venda"), QStringLiteral("--esperar"),
          QStringLiteral("--http"), QStringLiteral("--token")}},
        {Comando::Cancela,
         {QStringLiteral("--serie"), QStringLiteral("--caixa"), QStringLiteral("--venda"),
          QStringLiteral("--esperar"), QStringLiteral("--http"), QStringLiteral("--token")}},
        {Comando::Carga,
         {QStringLiteral("--vendas"), QStringLiteral("--caixas"), QStringLiteral("--documento"),
          QStringLiteral("--esperar"), QStringLiteral("--pausa-maxima"),
          QStringLiteral("--latencias"), QStringLiteral("--http"), QStringLiteral("--token")}},
    };
    return opcoes;
}

TDestinoHttp destinoHttp(const QString& aUrl)
{
    // The scheme is checked before parsing, so an https URL gets its own message instead of the
    // generic one.
    if (aUrl.startsWith(QStringLiteral("https:"), Qt::CaseInsensitive))
        throw EUso(QStringLiteral("--http: o vorantisd serve HTTP sem TLS; use http://, não \"%1\"")
                       .arg(aUrl));
    const auto destino = destinoHttpDe(aUrl);
    if (!destino)
        throw EUso(QStringLiteral("--http espera http://máquina:porta (o ENDERECO de [HTTP] do "
                                  "vorantisd), não \"%1\"")
                       .arg(aUrl));
    return *destino;
}

// toLongLong fails on text that is not a whole number or does not fit in 64 bits. In those cases,
// and for values out of range, the message shows the range: --caixas 300 gives "de 1 a 256".
qint64 inteiro(const QString& aOpcao, const QString& aValor, qint64 aMinimo, qint64 aMaximo)
{
    bool ok = false;
    const qint64 valor = aValor.toLongLong(&ok);
    if (!ok || valor < aMinimo || valor > aMaximo)
        throw EUso(QStringLiteral("%1 espera um número inteiro de %2 a %3, não \"%4\"")
                       .arg(aOpcao)
                       .arg(aMinimo)
                       .arg(aMaximo)
                       .arg(aValor));
    return valor;
}

void aplica(TArgumentosPdv& a, const QString& aOpcao, const QString& aValor)
{
    // Each numeric option is bounded by the range of the field it fills, so the casts cannot
    // truncate. caixa stays within qint32, and esperar stays within one day in seconds.
    constexpr qint64 maxInt = std::numeric_limits<qint32>::max();
    if (aOpcao == QStringLiteral("--caixa"))
        a.caixa = qint32(inteiro(aOpcao, aValor, 1, maxInt));
    else if (aOpcao == QStringLiteral("--venda")) {
        // An empty sale number, or one longer than 30 characters, is refused. When the option is
        // absent, venda stays empty.
        if (aValor.isEmpty() || aValor.size() > 30)
            throw EUso(QStringLiteral("--venda espera de 1 a 30 caracteres"));
        a.venda = aValor;
    } else if (aOpcao == QStringLiteral("--esperar"))
        a.esperarS = int(inteiro(aOpcao, aValor, 1, 86400));
    else if (aOpcao == QStringLiteral("--serie"))
        a.serie = inteiro(aOpcao, aValor, 1, std::numeric_limits<qint64>::max());
    else if (aOpcao == QStringLiteral("--vendas"))
        a.vendas = int(inteiro(aOpcao, aValor, 1, 100000000));
    else if (aOpcao == QStringLiteral("--caixas"))
        a.caixas = int(inteiro(aOpcao, aValor, 1, 256));
    else if (aOpcao == QStringLiteral("--documento"))
        a.arquivo = aValor;
    else if (aOpcao == QStringLiteral("--pausa-maxima"))
        a.pausaMaximaMs = int(inteiro(aOpcao, aValor, 0, 3600000));
    else if (aOpcao == QStringLiteral("--latencias"))
        a.arquivoLatencias = aValor;
    else if (aOpcao == QStringLiteral("--http"))
        a.http = destinoHttp(aValor);
    else if (aOpcao == QStringLiteral("--token"))
        a.token = aValor;
}

// The token goes into a header as it is: printable ASCII without blanks.
bool tokenValido(const QString& aToken)
{
    // 0x21 to 0x7e is ASCII from ! to ~, so spaces, control characters and anything beyond ASCII
    // fail. An empty token also fails.
    for (const QChar c : aToken)
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            return false;
    return !aToken.isEmpty();
}

// --token without --http is refused. With --http, an explicit --token wins over the environment's
// value, even when it is empty. The token left must be non-empty and printable.
void confereHttp(TArgumentosPdv& a, const QStringList& aVistas, const QString& aTokenDoAmbiente)
{
    const bool comToken = aVistas.contains(QStringLiteral("--token"));
    if (!a.http) {
        if (comToken)
            throw EUso(QStringLiteral("--token só vale com --http URL"));
        return;
    }
    if (!comToken)
        a.token = aTokenDoAmbiente;
    if (a.token.isEmpty())
        throw EUso(QStringLiteral("--http pede um token de papel pdv: --token T ou a variável de "
                                  "ambiente %1 (que não aparece em ps)")
                       .arg(QString::fromLatin1(kVariavelDoToken)));
    if (!tokenValido(a.token))
        throw EUso(QStringLiteral("o token tem caracteres que não são ASCII visíveis"));
}

// The command must be the first argument; anything else there, an option included, is refused.
Comando comandoDe(const QString& aNome)
{
    if (aNome == QStringLiteral("venda"))
        return Comando::Venda;
    if (aNome == QStringLiteral("cancela"))
        return Comando::Cancela;
    if (aNome == QStringLiteral("carga"))
        return Comando::Carga;
    throw EUso(QStringLiteral("comando desconhecido \"%1\" (venda, cancela ou carga)").arg(aNome));
}

} // namespace

TArgumentosPdv leArgumentos(const QStringList& aArgumentos, const QString& aTokenDoAmbiente)
{
    if (aArgumentos.isEmpty())
        throw EUso(QStringLiteral("falta o comando (venda, cancela ou carga)"));
    TArgumentosPdv a;
    a.comando = comandoDe(aArgumentos.first());
    const QStringList& permitidas = opcoesDe()[a.comando];
    QStringList vistas;
    QStringList posicionais;
    for (qsizetype i = 1; i < aArgumentos.size(); ++i) {
        const QString& atual = aArgumentos[i];
        // A word not starting with -- is positional wherever it stands: "venda --caixa 2 a.xml"
        // gives caixa 2 and the file a.xml.
        if (!atual.startsWith(QStringLiteral("--"))) {
            posicionais.append(atual);
            continue;
        }
        if (!permitidas.contains(atual))
            throw EUso(
                QStringLiteral("opção desconhecida para %1: %2").arg(aArgumentos.first(), atual));
        if (vistas.contains(atual))
            throw EUso(QStringLiteral("opção repetida: %1").arg(atual));
        // The value is the next word as it stands, even one beginning with --; ++i then skips it.
        if (i + 1 >= aArgumentos.size())
            throw EUso(QStringLiteral("falta o valor de %1").arg(atual));
        vistas.append(atual);
        aplica(a, atual, aArgumentos[++i]);
    }
    // Token checks run before the per-command checks, so a missing token is reported ahead of a
    // missing file.
    confereHttp(a, vistas, aTokenDoAmbiente);
    // carga takes its document only through --documento and must have --vendas; its other options
    // keep their defaults.
    if (a.comando == Comando::Carga) {
        if (!posicionais.isEmpty())
            throw EUso(QStringLiteral("carga não recebe arquivo; use --documento ARQUIVO.xml"));
        if (!vistas.contains(QStringLiteral("--vendas")))
            throw EUso(QStringLiteral("carga exige --vendas N"));
        return a;
    }
    // venda and cancela need exactly one file. cancela also needs --serie, whose default of 0 is
    // below the range aplica accepts.
    if (posicionais.size() != 1)
        throw EUso(QStringLiteral("%1 exige exatamente um arquivo XML").arg(aArgumentos.first()));
    a.arquivo = posicionais.first();
    if (a.comando == Comando::Cancela && !vistas.contains(QStringLiteral("--serie")))
        throw EUso(QStringLiteral("cancela exige --serie N (série do aparelho que autorizou)"));
    return a;
}

QString textoDeUso()
{
    // The options listed for each command match that command's list in opcoesDe.
    return QStringLiteral(
        "uso: vorantis-pdv venda ARQUIVO.xml [--caixa N] [--venda N] [--esperar SEGUNDOS] "
        "[--http URL [--token T]]\n"
        "     vorantis-pdv cancela ARQUIVO-AUTORIZADO.xml --serie N [--caixa N] [--venda N] "
        "[--esperar SEGUNDOS] [--http URL [--token T]]\n"
        "     vorantis-pdv carga --vendas N [--caixas K] [--documento ARQUIVO.xml] "
        "[--esperar SEGUNDOS] [--pausa-maxima MS] [--latencias ARQUIVO] "
        "[--http URL [--token T]]\n"
        "     vorantis-pdv --help | --version\n"
        "Sem --http o cupom entra em TB_CUPOM pelo banco de [CONEXAO] do Config.ini da pasta "
        "atual.\n"
        "  --http URL  pela API HTTP do vorantisd (http://máquina:porta, o ENDERECO de [HTTP]), "
        "com uma\n"
        "              Idempotency-Key nova por cupom, repetida em cada nova tentativa\n"
        "  --token T   o token de papel pdv (vorantisd --novo-token pdv); sem --token vem da "
        "variável\n"
        "              de ambiente VORANTIS_TOKEN, que, ao contrário de um argumento, não "
        "aparece em ps\n"
        "saída: 0 cupom F, 1 cupom E, 2 tempo esgotado, 3 erro de uso, arquivo ou conexão\n");
}
