/*
 * Turns a device's serial number into the path of a lock file in the base folder and takes an
 * operating-system lock on that file without waiting. The caller gets a holder while the lock is
 * held, nothing when another holder has it, or an EVorantis when the file cannot be opened.
 */
#include "sat/modulo/TravaDoAparelho.h"

#include "common/Erro.h"
#include "common/PastaBase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

QString TTravaDoAparelho::arquivo(const QString& aNumeroSerie)
{
    QString nome = aNumeroSerie;
    // Only ASCII letters and digits, '-' and '_' survive, since isLetterOrNumber alone would also
    // accept accented letters; "SAT-01/ç" becomes "SAT-01__". A '/' therefore cannot make the name
    // point into a subfolder.
    for (QChar& c : nome)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'-' && c != u'_')
            c = u'_';
    return PastaBase::sob({u"APARELHO_"_s + nome + u".LOCK"_s});
}

std::optional<TTravaDoAparelho> TTravaDoAparelho::tenta(const QString& aNumeroSerie)
{
    const QString caminho = arquivo(aNumeroSerie);
    // The folder is created first so the lock file can be made when the base folder does not exist
    // yet.
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    const TravaDeArquivo::Tentativa tentativa =
        TravaDeArquivo::tenta(QFile::encodeName(caminho).toStdString());
    switch (tentativa.resultado) {
    case TravaDeArquivo::Resultado::Obtida:
        return TTravaDoAparelho(tentativa.alca);
    case TravaDeArquivo::Resultado::Ocupada:
        return std::nullopt;
    case TravaDeArquivo::Resultado::Falha:
        break;
    }
    // Only the Falha case reaches here; Obtida and Ocupada have already returned.
    throw EVorantis(u"Não foi possível abrir a trava do aparelho %1: %2"_s.arg(
        QDir::toNativeSeparators(caminho), QString::fromLocal8Bit(tentativa.erro)));
}
