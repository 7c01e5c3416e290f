#pragma once

#include "tools/pdv/DestinoHttp.h"

#include <QString>
#include <QStringList>
#include <optional>

// Where the token for --http comes from when --token is not given: unlike an argument, a
// variable of the environment does not show in ps.
inline constexpr char kVariavelDoToken[] = "VORANTIS_TOKEN";

// What the command line of vorantis-pdv asks for.
struct TArgumentosPdv {
    enum class Comando { Venda, Cancela, Carga };

    Comando comando = Comando::Venda;
    // venda and cancela: the document to queue; carga: an optional fixed document.
    QString arquivo;
    qint32 caixa = 1;
    // The point of sale's own sale number; empty: one is made up.
    QString venda;
    // How long to wait for each result.
    int esperarS = 60;
    // cancela: the serial number of the device that authorised the sale.
    qint64 serie = 0;
    // carga
    int vendas = 0;
    int caixas = 1;
    // Each station waits a random time up to this before each sale (0: none).
    int pausaMaximaMs = 0;
    // Where carga writes each sale's insert-to-result time in milliseconds, one a line.
    QString arquivoLatencias;
    // Set: the coupons go through vorantisd's HTTP front instead of the table, with the token.
    std::optional<TDestinoHttp> http;
    QString token;
};

// A command line that cannot be run; the message is one line.
class EUso final : public std::exception
{
public:
    explicit EUso(QString aMensagem)
        : m_mensagem(std::move(aMensagem))
    {
    }
    const QString& mensagem() const { return m_mensagem; }
    const char* what() const noexcept override { return "uso"; }

private:
    QString m_mensagem;
};

// Reads the arguments after the program's name; aTokenDoAmbiente is kVariavelDoToken's value,
// taken when --http is given without --token. Raises EUso.
TArgumentosPdv leArgumentos(const QStringList& aArgumentos, const QString& aTokenDoAmbiente = {});

// The lines that say how to call the program.
QString textoDeUso();
