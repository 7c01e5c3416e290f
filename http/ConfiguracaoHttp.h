#pragma once

#include <QHostAddress>
#include <QString>
#include <optional>

class TConexao;

// Section "HTTP" of the settings file: where the HTTP front listens, the file of its tokens and
// the role its attachment takes. Without ENDERECO there is no front at all.
namespace ChavesHttp
{

inline const QString kSecao = QStringLiteral("HTTP");
inline const QString kEndereco = QStringLiteral("ENDERECO");
inline const QString kTokens = QStringLiteral("TOKENS");
inline const QString kPapel = QStringLiteral("PAPEL");

// The front queues coupons as a point of sale does, so it takes the point of sale's role (the
// monitor's may not insert coupons).
inline const QString kPapelPadrao = QStringLiteral("VORANTIS_PDV");

// The state of the pool (devices, claims, leases, quarantines) is the monitor's bookkeeping,
// which the point of sale's role may not read: the front reads it on a second attachment under
// the monitor's role, with SELECT statements only.
inline const QString kPapelDeLeitura = QStringLiteral("PAPEL_LEITURA");
inline const QString kPapelDeLeituraPadrao = QStringLiteral("VORANTIS_SERVICO");

} // namespace ChavesHttp

struct TEnderecoHttp {
    QHostAddress host;
    quint16 porta = 0;

    QString texto() const;
};

namespace ConfiguracaoHttp
{

// ENDERECO as "host:port" ("[::1]:8480" for IPv6); nothing when the key is absent or empty.
// Raises EVorantis naming the value when it is not an address and a port.
std::optional<TEnderecoHttp> endereco();
TEnderecoHttp interpretaEndereco(const QString& aTexto);

// TOKENS, empty when absent.
QString arquivoDeTokens();

// The "CONEXAO" keys of the settings file, with the front's own role.
void configuraConexao(TConexao& aConexao);
// The same with the role of the attachment that reads the state of the pool.
void configuraConexaoDeLeitura(TConexao& aConexao);

} // namespace ConfiguracaoHttp
