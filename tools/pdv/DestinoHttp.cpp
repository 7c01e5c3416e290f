/*
 * Parses the --http address into host, port and path prefix, and renders them back as the Host
 * header value and as printable text.
 */
#include "tools/pdv/DestinoHttp.h"

#include <QUrl>

QByteArray TDestinoHttp::host() const
{
    // A host containing a colon is an IPv6 literal and goes in brackets; any other name is
    // converted to its ASCII (ACE) form.
    const QByteArray nome =
        maquina.contains(u':') ? '[' + maquina.toLatin1() + ']' : QUrl::toAce(maquina);
    return nome + ':' + QByteArray::number(porta);
}

QString TDestinoHttp::texto() const
{
    return QStringLiteral("http://") + QString::fromLatin1(host() + prefixo);
}

std::optional<TDestinoHttp> destinoHttpDe(const QString& aUrl)
{
    const QUrl url(aUrl, QUrl::StrictMode);
    // Only plain http with a host is accepted, with no user info, query or fragment. A missing
    // port means 80, and port 0 is refused.
    if (!url.isValid() || url.scheme() != QStringLiteral("http") || url.host().isEmpty() ||
        !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment() || url.port(80) <= 0)
        return std::nullopt;
    TDestinoHttp destino;
    destino.maquina = url.host();
    destino.porta = static_cast<quint16>(url.port(80));
    destino.prefixo = url.path(QUrl::FullyEncoded).toLatin1();
    while (destino.prefixo.endsWith('/'))
        destino.prefixo.chop(1);
    return destino;
}
