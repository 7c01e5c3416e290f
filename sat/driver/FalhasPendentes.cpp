/*
 * Lists the crash reports still pending in a folder, oldest first, and pulls the coupon, session
 * and device serial out of each report's text. Marking a report as registered renames it from the
 * pending suffix to the registered one, so the next listing no longer finds it.
 */
#include "sat/driver/FalhasPendentes.h"

#include "platform/GuardaDeFalhaFatal.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace
{

QString valor(const QString& aTexto, const QString& aCampo)
{
    // A field matches only at the start or after whitespace, so "cupom=" is not found inside a
    // longer name; the value runs to the next whitespace, and a missing field gives an empty text,
    // which toInt turns into 0.
    const QRegularExpression padrao(QStringLiteral("(?:^|\\s)") + aCampo +
                                    QStringLiteral("=(\\S*)"));
    return padrao.match(aTexto).captured(1);
}

} // namespace

namespace FalhasPendentes
{

QList<TFalha> le(const QString& aPasta)
{
    QList<TFalha> falhas;
    const QDir pasta(aPasta);
    const QStringList nomes =
        pasta.entryList({QString::fromLatin1(GuardaDeFalhaFatal::kPrefixo) + u'*' +
                         QString::fromLatin1(GuardaDeFalhaFatal::kSufixoPendente)},
                        QDir::Files, QDir::Time | QDir::Reversed);
    for (const QString& nome : nomes) {
        QFile arquivo(pasta.filePath(nome));
        // A report that cannot be opened is skipped and left pending.
        if (!arquivo.open(QIODevice::ReadOnly))
            continue;
        const QString texto = QString::fromUtf8(arquivo.readAll());
        TFalha falha;
        falha.arquivo = arquivo.fileName();
        falha.idCupom = valor(texto, QStringLiteral("cupom")).toInt();
        falha.sessao = valor(texto, QStringLiteral("sessao")).toInt();
        falha.numeroSerie = valor(texto, QStringLiteral("aparelho"));
        falhas.append(falha);
    }
    return falhas;
}

void marcaRegistrada(const TFalha& aFalha)
{
    QString final = aFalha.arquivo;
    final.chop(static_cast<qsizetype>(qstrlen(GuardaDeFalhaFatal::kSufixoPendente)));
    final += QString::fromLatin1(GuardaDeFalhaFatal::kSufixoRegistrado);
    // QFile::rename does not overwrite an existing file, so a registered report left under the
    // same name is removed first.
    QFile::remove(final);
    QFile::rename(aFalha.arquivo, final);
}

} // namespace FalhasPendentes
