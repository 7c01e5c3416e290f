/*
 * Maps bearer tokens to roles. Each presented token is hashed with SHA-256 and compared with the
 * hashes read from the token file. papelDe reloads the file whenever its modification time or size
 * changes. novo makes new tokens: random bytes written as hex, with the hash of that hex text
 * appended to the file next to the role.
 */
#include "http/Tokens.h"

#include "common/Erro.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <iterator>

namespace
{

constexpr int kBytesDoToken = 32;

QByteArray hashDe(const QByteArray& aToken)
{
    return QCryptographicHash::hash(aToken, QCryptographicHash::Sha256);
}

// Both are SHA-256 digests, so the length gives nothing away.
bool iguaisEmTempoConstante(const QByteArray& a, const QByteArray& b)
{
    // Every byte is compared and the differences are folded together with OR, so the time taken
    // does not depend on where the first difference lies.
    if (a.size() != b.size())
        return false;
    unsigned char diferenca = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diferenca |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diferenca == 0;
}

} // namespace

std::optional<PapelHttp> papelHttpDoNome(const QString& aNome)
{
    if (aNome == QStringLiteral("pdv"))
        return PapelHttp::Pdv;
    if (aNome == QStringLiteral("leitura"))
        return PapelHttp::Leitura;
    return std::nullopt;
}

QString nomeDoPapelHttp(PapelHttp aPapel)
{
    return aPapel == PapelHttp::Pdv ? QStringLiteral("pdv") : QStringLiteral("leitura");
}

TTokens::TTokens(QString aArquivo)
    : m_arquivo(std::move(aArquivo))
{
}

void TTokens::releSeMudou()
{
    const QFileInfo info(m_arquivo);
    // The stored time and size are updated before the file is opened. An unreadable or malformed
    // file therefore leaves the table empty until the file changes again. m_tamanho starts at -1,
    // which forces the first read.
    if (info.lastModified() == m_modificado && info.size() == m_tamanho)
        return;
    m_modificado = info.lastModified();
    m_tamanho = info.size();
    m_entradas.clear();
    QFile arquivo(m_arquivo);
    if (!arquivo.open(QIODevice::ReadOnly))
        return;
    QList<Entrada> entradas;
    while (!arquivo.atEnd()) {
        QByteArray linha = arquivo.readLine();
        if (const qsizetype comentario = linha.indexOf('#'); comentario >= 0)
            linha.truncate(comentario);
        // simplified() folds tabs and repeated spaces, so "<hash>\t pdv " splits into two parts. A
        // blank or comment-only line splits into one empty part and is skipped.
        const QList<QByteArray> partes = linha.simplified().split(' ');
        if (partes.size() == 1 && partes.first().isEmpty())
            continue;
        const QByteArray hash = QByteArray::fromHex(partes.first());
        const auto papel =
            partes.size() == 2 ? papelHttpDoNome(QString::fromLatin1(partes.last())) : std::nullopt;
        // fromHex skips characters that are not hex, so both lengths are checked: 64 characters
        // that decode to 32 bytes. Any bad line ends the read with m_entradas still cleared.
        if (hash.size() != 32 || partes.first().size() != 64 || !papel)
            return;
        entradas.append({hash, *papel});
    }
    m_entradas = entradas;
}

std::optional<PapelHttp> TTokens::papelDe(const QByteArray& aToken)
{
    releSeMudou();
    const QByteArray hash = hashDe(aToken);
    std::optional<PapelHttp> papel;
    for (const Entrada& entrada : std::as_const(m_entradas)) {
        // The comparison is evaluated first, so every entry is compared even after a match; the
        // role of the first matching line wins.
        if (iguaisEmTempoConstante(entrada.hash, hash) && !papel)
            papel = entrada.papel;
    }
    return papel;
}

QByteArray TTokens::novo(PapelHttp aPapel, const QString& aArquivo)
{
    quint32 palavras[kBytesDoToken / sizeof(quint32)];
    QRandomGenerator::system()->generate(std::begin(palavras), std::end(palavras));
    // Eight 32-bit words give 32 random bytes, returned as 64 hex characters. The file holds the
    // hash of that hex text, which is what papelDe hashes when the token is presented.
    QByteArray token = QByteArray(reinterpret_cast<const char*>(palavras), kBytesDoToken).toHex();
    QFile arquivo(aArquivo);
    // The owner-only permissions apply when open creates the file, and setPermissions narrows an
    // existing file the same way.
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text,
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        !arquivo.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw EVorantis(QStringLiteral("não foi possível gravar %1: %2")
                            .arg(QFileInfo(aArquivo).absoluteFilePath(), arquivo.errorString()));
    const QByteArray linha =
        hashDe(token).toHex() + ' ' + nomeDoPapelHttp(aPapel).toLatin1() + '\n';
    if (arquivo.write(linha) != linha.size() || !arquivo.flush())
        throw EVorantis(QStringLiteral("não foi possível gravar %1: %2")
                            .arg(QFileInfo(aArquivo).absoluteFilePath(), arquivo.errorString()));
    return token;
}
