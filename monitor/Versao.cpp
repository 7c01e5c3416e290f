/*
 * Formats four-part versions and carries this build's version both as compile-time numbers and as
 * a byte mark in the executable. versaoDoExecutavel reads another file whole and finds that mark
 * to give its version in the same format.
 */
#include "monitor/Versao.h"

#include <QFile>
#include <QRegularExpression>

namespace
{

// Kept in the executable so that the version of a file on disk can be read back, as the
// platform's version resource would give it.
[[gnu::used]] constexpr char kMarca[] = "VORANTIS-VERSAO:" VORANTIS_VERSION;
// Must equal the start of kMarca, or versaoDoExecutavel finds nothing.
constexpr char kPrefixoDaMarca[] = "VORANTIS-VERSAO:";

QString parte(quint32 aNumero)
{
    return QString::number(aNumero).left(2);
}

} // namespace

QString formataVersao(quint32 aMaior, quint32 aMenor, quint32 aRevisao, quint32 aCompilacao)
{
    return QStringList{parte(aMaior), parte(aMenor), parte(aRevisao), parte(aCompilacao)}.join(
        QLatin1Char('.'));
}

QString versaoDestaCompilacao()
{
    // The "+ 0" keeps this valid when the tweak macro expands to nothing, giving 0.
    return formataVersao(VORANTIS_VERSION_MAJOR, VORANTIS_VERSION_MINOR, VORANTIS_VERSION_PATCH,
                         VORANTIS_VERSION_TWEAK + 0);
}

QByteArray marcaDeVersao()
{
    return QByteArray(kMarca);
}

QString versaoDoExecutavel(const QString& aExecutavel)
{
    QFile arquivo(aExecutavel);
    if (!arquivo.open(QIODevice::ReadOnly))
        return {};
    const QByteArray conteudo = arquivo.readAll();
    static const QRegularExpression numeros(
        QStringLiteral("^(\\d{1,9})\\.(\\d{1,9})\\.(\\d{1,9})(?:\\.(\\d{1,9}))?"));
    const QByteArray prefixo(kPrefixoDaMarca);
    // Every occurrence is tried, so one not followed by digits, such as a bare copy of the prefix,
    // is skipped and the search goes on.
    for (qsizetype i = conteudo.indexOf(prefixo); i >= 0; i = conteudo.indexOf(prefixo, i + 1)) {
        const qsizetype inicio = i + prefixo.size();
        // Forty-eight bytes hold four nine-digit parts and their dots; the pattern is anchored at
        // the mark's end.
        const QString resto = QString::fromLatin1(conteudo.mid(inicio, 48));
        const QRegularExpressionMatch achado = numeros.match(resto);
        if (!achado.hasMatch())
            continue;
        return formataVersao(achado.captured(1).toUInt(), achado.captured(2).toUInt(),
                             achado.captured(3).toUInt(), achado.captured(4).toUInt());
    }
    return {};
}
