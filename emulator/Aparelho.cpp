/*
 * Emulates the device functions of the standard for one call. The constructor reads the settings
 * file into an ArquivoIni, derives ConfiguracaoEmulador from it and loads Estado. Each function
 * checks its arguments against these, changes them in memory and returns a Resposta, and recusa
 * records the reason of a refusal in m_motivo. Settings changed through alteraConfiguracao are
 * derived again at once, and nothing reaches disk until salva() is called.
 */
#include "Aparelho.h"

#include "ChavesEmulador.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace
{

bool soDigitos(const QString& texto, int tamanho)
{
    // Only ASCII digits count, because isDigit alone would also accept the digits of other
    // scripts.
    if (texto.size() != tamanho)
        return false;
    for (QChar c : texto) {
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    }
    return true;
}

// Check digits of a CNPJ (mod 11 with weights 2 to 9 from the right).
bool cnpjValido(const QString& cnpj)
{
    if (!soDigitos(cnpj, 14))
        return false;
    // Computes check digit n from the n digits before it, with weights 2, 3 … 9 from the rightmost
    // digit and then 2 again. A remainder of 0 or 1 gives 0 and any other remainder r gives 11 -
    // r, so a remainder of 5 gives 6.
    auto digito = [&cnpj](int n) {
        int soma = 0;
        int peso = 2;
        for (int i = n - 1; i >= 0; --i) {
            soma += (cnpj[i].unicode() - '0') * peso;
            peso = peso == 9 ? 2 : peso + 1;
        }
        const int resto = soma % 11;
        return resto < 2 ? 0 : 11 - resto;
    };
    // Digit 12 is checked over the first 12 digits and digit 13 over the first 13, which include
    // digit 12.
    return digito(12) == cnpj[12].unicode() - '0' && digito(13) == cnpj[13].unicode() - '0';
}

QString pemFalso(const char* tipo, int bytes)
{
    QByteArray aleatorio(bytes, Qt::Uninitialized);
    // Fills the buffer word by word, so 480 bytes are 120 random 32-bit words.
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(aleatorio.data()),
                                          bytes / int(sizeof(quint32)));
    QByteArray pem = QByteArray("-----BEGIN ") + tipo + "-----\n";
    const QByteArray corpo = aleatorio.toBase64();
    // Writes the base64 body in lines of 64 characters between the BEGIN and END lines.
    for (qsizetype i = 0; i < corpo.size(); i += 64)
        pem += corpo.mid(i, 64) + '\n';
    pem += QByteArray("-----END ") + tipo + "-----\n";
    // The whole PEM text is base64-encoded again, so the answer field holds no newline or '|'.
    return QString::fromLatin1(pem.toBase64());
}

} // namespace

// m_config is read from m_ini, so m_ini must stay declared before m_config in the class.
Aparelho::Aparelho(const QString& pasta)
    : m_pasta(pasta)
    , m_ini(ArquivoIni::le(arquivo(ChavesEmulador::arquivoConfiguracao)))
    , m_config(ConfiguracaoEmulador::le(m_ini))
    , m_estado(Estado::le(arquivo(ChavesEmulador::arquivoEstado)))
{
    // A device activated by hand in its settings file counts as activated at its first call.
    if (ativado() && !m_estado.dhAtivacao.isValid())
        m_estado.dhAtivacao = agora();
}

QString Aparelho::arquivo(const char* nome) const
{
    return QDir(m_pasta).filePath(QString::fromLatin1(nome));
}

QDateTime Aparelho::agora() const
{
    // Adds ajusteRelogioS seconds, so a negative value puts the device clock behind the machine's.
    return QDateTime::currentDateTime().addSecs(m_config.ajusteRelogioS);
}

void Aparelho::alteraConfiguracao(const char* secao, const char* chave, const QString& valor)
{
    m_ini.define(QString::fromLatin1(secao), QString::fromLatin1(chave), valor);
    // Derives the settings again so that later checks in the same call see the new value, such as
    // ativado() right after activation.
    m_config = ConfiguracaoEmulador::le(m_ini);
    m_iniAlterado = true;
}

void Aparelho::salva()
{
    // The state is written on every call, but the settings file only after alteraConfiguracao
    // changed a key.
    m_estado.grava(arquivo(ChavesEmulador::arquivoEstado), m_config.estadoSemEspera);
    if (m_iniAlterado)
        m_ini.grava(arquivo(ChavesEmulador::arquivoConfiguracao));
    m_iniAlterado = false;
}

bool Aparelho::codigoConfere(const QString& codigo) const
{
    // An empty code never matches, even when no code is configured.
    return !codigo.isEmpty() && codigo == m_config.codigoAtivacao;
}

Resposta Aparelho::recusa(int sessao, Funcao funcao, int detalhe, const QString& motivo)
{
    // The reason stays in m_motivo for the rest of the call, and the caller reads it through
    // motivo() after the action.
    m_motivo = motivo;
    return Resposta::simples(sessao, funcao, detalhe);
}

Resposta Aparelho::ativarSAT(int sessao, int subComando, const QString& codigo, const QString& cnpj,
                             int cUF)
{
    const Funcao f = Funcao::AtivarSAT;
    // Checks run in this order and the first failure decides the detail: already active, CNPJ
    // check digits, state code, code length of 8 to 32, then subComando of 1 to 3.
    if (ativado())
        return recusa(sessao, f, 3, QStringLiteral("ativado para ") + m_config.cnpjContribuinte);
    if (!cnpjValido(cnpj))
        return recusa(sessao, f, 2, QStringLiteral("CNPJ inválido: ") + cnpj);
    if (cUF != m_config.uf)
        return recusa(
            sessao, f, 2,
            QStringLiteral("cUF %1 difere da UF do aparelho %2").arg(cUF).arg(m_config.uf));
    if (codigo.size() < 8 || codigo.size() > 32)
        return recusa(sessao, f, 99, QStringLiteral("código de ativação com tamanho inválido"));
    if (subComando < 1 || subComando > 3)
        return recusa(sessao, f, 99, QStringLiteral("subComando inválido: %1").arg(subComando));

    alteraConfiguracao(ChavesEmulador::secaoAparelho, ChavesEmulador::codigoAtivacao, codigo);
    alteraConfiguracao(ChavesEmulador::secaoAparelho, ChavesEmulador::cnpjContribuinte, cnpj);
    m_estado.dhAtivacao = agora();
    // Detail 0 answers subComando 1 and detail 6 answers the other two, and the activation time
    // comes from the device clock.
    Resposta r = Resposta::simples(sessao, f, subComando == 1 ? 0 : 6);
    r.campos << pemFalso("CERTIFICATE REQUEST", 480);
    r.sucesso = true;
    return r;
}

Resposta Aparelho::comunicarCertificado(int sessao, const QString& codigo)
{
    if (!codigoConfere(codigo))
        return recusa(sessao, Funcao::ComunicarCertificadoICPBRASIL, 1, QString());
    return Resposta::simples(sessao, Funcao::ComunicarCertificadoICPBRASIL, 0);
}

Resposta Aparelho::consultarSAT(int sessao)
{
    return Resposta::simples(sessao, Funcao::ConsultarSAT, 0);
}

Resposta Aparelho::consultarStatusOperacional(int sessao, const QString& codigo)
{
    const Funcao f = Funcao::ConsultarStatusOperacional;
    if (!codigoConfere(codigo))
        return recusa(sessao, f, 1, QString());
    // Pads the serial to nine digits and keeps the last nine, so "12345" becomes "000012345".
    // Characters 1 to 8 of that give the MAC 30:40:00:01:23:45.
    const QString serie = m_config.numeroSerie.rightJustified(9, QLatin1Char('0')).right(9);
    const QString mac =
        QStringLiteral("30:40:%1:%2:%3:%4")
            .arg(serie.mid(1, 2), serie.mid(3, 2), serie.mid(5, 2), serie.mid(7, 2));
    const auto dataHora = [](const QDateTime& m) {
        return m.isValid() ? m.toString(QStringLiteral("yyyyMMddHHmmss")) : QString();
    };
    const auto data = [](const QDateTime& m) {
        return m.isValid() ? m.toString(QStringLiteral("yyyyMMdd")) : QString();
    };
    const QString zeros(44, QLatin1Char('0'));
    // A device that issued nothing reports 44 zeros in the three last-document fields.
    const QString ultimo = m_estado.ultimoCFe.isEmpty() ? zeros : m_estado.ultimoCFe;
    // Reports the space used by the state and log files in KB, rounded up. A missing file counts
    // 0, so 1500 bytes give (1500 + 1023) / 1024 = 2.
    const qint64 usado = (QFile(arquivo(ChavesEmulador::arquivoEstado)).size() +
                          QFile(arquivo(ChavesEmulador::arquivoLog)).size() + 1023) /
                         1024;
    // An inactive device reports empty activation and expiry dates, and the expiry date is the
    // activation date plus five years.
    const QDateTime ativacao = ativado() ? m_estado.dhAtivacao : QDateTime();

    Resposta r = Resposta::simples(sessao, f, 0);
    r.campos << serie << QStringLiteral("DHCP") << QStringLiteral("010.000.000.108") << mac
             << QStringLiteral("255.255.255.000") << QStringLiteral("010.000.000.001")
             << QStringLiteral("010.000.000.001") << QStringLiteral("010.000.000.001")
             << QStringLiteral("CONECTADO") << QStringLiteral("ALTO") << QStringLiteral("4 GB")
             << QStringLiteral("%1 KB").arg(usado) << dataHora(agora())
             << QStringLiteral("01.00.00") << m_config.versaoLayout << ultimo << ultimo << ultimo
             << dataHora(m_estado.dhUltimoCFe) << dataHora(agora()) << data(ativacao)
             << data(ativacao.isValid() ? ativacao.addYears(5) : ativacao)
             << QString::number(m_estado.estadoOperacao);
    return r;
}

Resposta Aparelho::consultarNumeroSessao(int sessao, const QString& codigo, int numero)
{
    const Funcao f = Funcao::ConsultarNumeroSessao;
    Resposta r;
    if (!codigoConfere(codigo))
        r = recusa(sessao, f, 1, QString());
    else if (!ativado())
        r = recusa(sessao, f, 2, QString());
    else if (const std::optional<QString> guardada = m_estado.respostaDaSessao(numero)) {
        // Sends the stored answer again field by field, with the session number it had then.
        r.campos = guardada->split(QLatin1Char('|'));
        r.sucesso = true;
    } else
        r = recusa(sessao, f, 3, QStringLiteral("sessão %1 não guardada").arg(numero));
    // The answer to this query, found or refused, is never stored as a session.
    r.guardar = false;
    return r;
}

Resposta Aparelho::configurarInterfaceDeRede(int sessao, const QString& codigo)
{
    if (!codigoConfere(codigo))
        return recusa(sessao, Funcao::ConfigurarInterfaceDeRede, 1, QString());
    return Resposta::simples(sessao, Funcao::ConfigurarInterfaceDeRede, 0);
}

Resposta Aparelho::associarAssinatura(int sessao, const QString& codigo, const QString& cnpjValue,
                                      const QString& assinatura)
{
    const Funcao f = Funcao::AssociarAssinatura;
    if (!codigoConfere(codigo))
        return recusa(sessao, f, 1, QString());
    // CNPJvalue is two CNPJs joined: the first 14 digits belong to the software house and the last
    // 14 to the taxpayer, which must be the activated one.
    if (!soDigitos(cnpjValue, 28))
        return recusa(sessao, f, 4, QStringLiteral("CNPJvalue deve ter 28 dígitos"));
    const QString softwareHouse = cnpjValue.left(14);
    const QString contribuinte = cnpjValue.mid(14);
    if (!cnpjValido(softwareHouse) || !cnpjValido(contribuinte))
        return recusa(sessao, f, 4, QStringLiteral("CNPJ inválido em CNPJvalue"));
    if (!ativado() || contribuinte != m_config.cnpjContribuinte)
        return recusa(sessao, f, 7, QStringLiteral("CNPJ ativado: ") + m_config.cnpjContribuinte);
    if (assinatura.isEmpty() || assinatura.size() > 344)
        return recusa(sessao, f, 3,
                      QStringLiteral("assinatura com %1 caracteres").arg(assinatura.size()));
    // Only the software house CNPJ and the signature are stored, because the taxpayer CNPJ already
    // equals the activated one.
    alteraConfiguracao(ChavesEmulador::secaoAparelho, ChavesEmulador::cnpjSoftwareHouse,
                       softwareHouse);
    alteraConfiguracao(ChavesEmulador::secaoAparelho, ChavesEmulador::assinaturaAC, assinatura);
    return Resposta::simples(sessao, f, 0);
}

Resposta Aparelho::atualizarSoftwareSAT(int sessao, const QString& codigo)
{
    if (!codigoConfere(codigo))
        return recusa(sessao, Funcao::AtualizarSoftwareSAT, 1, QString());
    return Resposta::simples(sessao, Funcao::AtualizarSoftwareSAT, 0);
}

Resposta Aparelho::extrairLogs(int sessao, const QString& codigo)
{
    const Funcao f = Funcao::ExtrairLogs;
    if (!codigoConfere(codigo))
        return recusa(sessao, f, 1, QString());
    QFile log(arquivo(ChavesEmulador::arquivoLog));
    // A log that is missing or cannot be read gives an empty base64 field, still answered with
    // detail 0.
    const QByteArray conteudo = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    Resposta r = Resposta::simples(sessao, f, 0);
    r.campos << QString::fromLatin1(conteudo.toBase64());
    r.guardar = false;
    return r;
}

Resposta Aparelho::bloquearSAT(int sessao, const QString& codigo)
{
    if (!codigoConfere(codigo))
        return recusa(sessao, Funcao::BloquearSAT, 1, QString());
    // The operating state is changed only in memory and reaches the state file through salva().
    m_estado.estadoOperacao = 2;
    return Resposta::simples(sessao, Funcao::BloquearSAT, 0);
}

Resposta Aparelho::desbloquearSAT(int sessao, const QString& codigo)
{
    if (!codigoConfere(codigo))
        return recusa(sessao, Funcao::DesbloquearSAT, 1, QString());
    m_estado.estadoOperacao = 0;
    return Resposta::simples(sessao, Funcao::DesbloquearSAT, 0);
}

Resposta Aparelho::trocarCodigoDeAtivacao(int sessao, const QString& codigo, int opcao,
                                          const QString& novoCodigo, const QString& confirmacao)
{
    const Funcao f = Funcao::TrocarCodigoDeAtivacao;
    // Any opcao other than 1 is refused the same way as a wrong code.
    if (opcao != 1 || !codigoConfere(codigo))
        return recusa(sessao, f, 1, QString());
    // The new code follows the same rule of 8 to 32 characters as at activation.
    if (novoCodigo != confirmacao || novoCodigo.size() < 8 || novoCodigo.size() > 32)
        return recusa(sessao, f, 99, QStringLiteral("novo código e confirmação não conferem"));
    alteraConfiguracao(ChavesEmulador::secaoAparelho, ChavesEmulador::codigoAtivacao, novoCodigo);
    return Resposta::simples(sessao, f, 0);
}

Resposta Aparelho::consultarUltimaSessaoFiscal(int sessao, const QString& codigo)
{
    const Funcao f = Funcao::ConsultarUltimaSessaoFiscal;
    if (!codigoConfere(codigo))
        return recusa(sessao, f, 1, QString());
    Resposta r;
    if (!m_estado.respostaFiscal.isEmpty()) {
        // Sends respostaFiscal again split into fields; when it is empty the query is refused with
        // detail 99.
        r.campos = m_estado.respostaFiscal.split(QLatin1Char('|'));
        r.sucesso = true;
    } else
        r = recusa(sessao, f, 99, QStringLiteral("nenhuma venda ou cancelamento emitido"));
    r.guardar = false;
    return r;
}
