/*
 * Reads the HTTP section of the settings file and turns its ENDERECO value into an IP address and
 * port, raising EVorantis when the text is not one. It also sets the two database connections'
 * roles on top of the common connection keys.
 */
#include "http/ConfiguracaoHttp.h"

#include "common/Erro.h"
#include "config/HelperIni.h"
#include "data/ChavesConexao.h"
#include "data/Conexao.h"

QString TEnderecoHttp::texto() const
{
    // IPv6 addresses are bracketed so the port's colon stays distinct: "[::1]:8480".
    const QString nome = host.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(host.toString())
                             : host.toString();
    return QStringLiteral("%1:%2").arg(nome).arg(porta);
}

TEnderecoHttp ConfiguracaoHttp::interpretaEndereco(const QString& aTexto)
{
    const QString texto = aTexto.trimmed();
    // Uses the last colon because IPv6 addresses contain colons. "[::1]:8480" gives the name "::1"
    // once the brackets are stripped, and the port 8480. No colon (−1) or a leading colon (0)
    // fails the separador > 0 test.
    const qsizetype separador = texto.lastIndexOf(u':');
    QString nome = texto.left(separador);
    if (nome.startsWith(u'[') && nome.endsWith(u']'))
        nome = nome.mid(1, nome.size() - 2);
    bool numero = false;
    const uint porta = texto.mid(separador + 1).toUInt(&numero);
    TEnderecoHttp endereco;
    // Names are not resolved: the front binds exactly where the settings say.
    if (separador > 0 && numero && porta <= 65535 && endereco.host.setAddress(nome)) {
        endereco.porta = static_cast<quint16>(porta);
        return endereco;
    }
    throw EVorantis(QStringLiteral("[HTTP] ENDERECO=%1 não é um endereço IP com porta "
                                   "(por exemplo 127.0.0.1:8480)")
                        .arg(aTexto));
}

std::optional<TEnderecoHttp> ConfiguracaoHttp::endereco()
{
    // An absent key, or one holding only spaces, means there is no front at all.
    const QString texto = THelperIni::doLeString(ChavesHttp::kSecao, ChavesHttp::kEndereco, {});
    if (texto.trimmed().isEmpty())
        return std::nullopt;
    return interpretaEndereco(texto);
}

QString ConfiguracaoHttp::arquivoDeTokens()
{
    return THelperIni::doLeString(ChavesHttp::kSecao, ChavesHttp::kTokens, {}).trimmed();
}

void ConfiguracaoHttp::configuraConexao(TConexao& aConexao)
{
    // The common keys are applied first, so the role set next replaces any role they set.
    ChavesConexao::configuraPeloIni(aConexao);
    aConexao.setRole(
        THelperIni::doLeString(ChavesHttp::kSecao, ChavesHttp::kPapel, ChavesHttp::kPapelPadrao));
}

void ConfiguracaoHttp::configuraConexaoDeLeitura(TConexao& aConexao)
{
    ChavesConexao::configuraPeloIni(aConexao);
    aConexao.setRole(THelperIni::doLeString(ChavesHttp::kSecao, ChavesHttp::kPapelDeLeitura,
                                            ChavesHttp::kPapelDeLeituraPadrao));
}
