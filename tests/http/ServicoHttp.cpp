/*
 * Prepares the HTTP service for tests. It writes a token file of SHA-256 hex hashes with their
 * roles, points the configuration's HTTP section at that file and at a port the system picks, and
 * then starts the service and reads the chosen port from its output.
 */
#include "ServicoHttp.h"

#include "config/HelperIni.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

QByteArray sha256Hex(const QByteArray& aTexto)
{
    // Lowercase hex, 64 characters long, which is the form the token file stores.
    return QCryptographicHash::hash(aTexto, QCryptographicHash::Sha256).toHex();
}

void ServicoHttp::SetUp()
{
    ServicoReal::SetUp();
    arquivoDeTokens = trabalho.arquivo(u"tokens"_s);
    escreveTokens({{kTokenPdv, "pdv"}, {kTokenLeitura, "leitura"}});
    // Port 0 lets the system choose; inicia reads the chosen port back from the service's output.
    THelperIni::doGravaString(u"HTTP"_s, u"ENDERECO"_s, u"127.0.0.1:0"_s);
    THelperIni::doGravaString(u"HTTP"_s, u"TOKENS"_s, arquivoDeTokens);
}

void ServicoHttp::escreveTokens(const QList<QPair<QByteArray, QByteArray>>& aTokensEPapeis)
{
    // A comment line, then one "hash role" line per token; raw tokens are never written to the
    // file.
    QByteArray texto = "# tokens de teste\n";
    for (const auto& [token, papel] : aTokensEPapeis)
        texto += sha256Hex(token) + ' ' + papel + '\n';
    QFile arquivo(arquivoDeTokens);
    // Truncate replaces the whole file, so each call drops the tokens written by earlier calls.
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
    arquivo.write(texto);
}

Vorantisd& ServicoHttp::inicia()
{
    servico = std::make_unique<Vorantisd>(trabalho.caminho(), base.caminho());
    static const QRegularExpression linha(u"^vorantisd: HTTP em 127\\.0\\.0\\.1:(\\d+)$"_s);
    // Every output line is scanned again on each check until a port is found.
    servico->esperaAte([&] {
        for (const QString& escrita : servico->saida())
            if (const auto achou = linha.match(escrita); achou.hasMatch())
                porta = static_cast<quint16>(achou.captured(1).toUInt());
        return porta != 0;
    });
    // porta is still 0 if no line matched within the wait, and the service's error output goes
    // into the exception.
    if (porta == 0)
        throw std::runtime_error("vorantisd did not listen: " +
                                 servico->erros().join(u'\n').toStdString());
    cliente = std::make_unique<ClienteHttp>(porta);
    return *servico;
}

qint64 ServicoHttp::linhasDeCupom()
{
    // The count is read back through its alias N.
    return banco.consulta(u"SELECT COUNT(*) AS N FROM TB_CUPOM"_s)
        .first()
        .value(u"N"_s)
        .toLongLong();
}
