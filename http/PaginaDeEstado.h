#pragma once

#include <QHttpServerRequest>
#include <QHttpServerResponder>

// The status page at "/": one HTML file of the resources (pagina/estado.html) with its style and
// script inline. It holds no data, so it needs no token: it reads the API with the reading token
// the person gives it. Its Content-Security-Policy lets it run that style and script only (by
// their hashes) and ask nothing of anyone but the front itself.
namespace PaginaDeEstado
{

void responde(const QHttpServerRequest& aPedido, QHttpServerResponder&& aResponder);

// The Content-Security-Policy the page is served with.
QByteArray politica();

} // namespace PaginaDeEstado
