#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Where vorantisd's HTTP front listens, as --http gives it: http://host[:port][/prefix]. The
// front serves plain HTTP only, so there is no https.
struct TDestinoHttp {
    QString maquina;
    quint16 porta = 80;
    // What the API's paths hang under, without the last "/": empty, or "/vorantis" behind a proxy.
    QByteArray prefixo;

    // The Host header's value.
    QByteArray host() const;
    QString texto() const;
};

// Nothing when aUrl is not of that form.
std::optional<TDestinoHttp> destinoHttpDe(const QString& aUrl);
