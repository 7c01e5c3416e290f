/*
 * Decides whether a device library and a host program may be loaded. motivoDaRecusa resolves the
 * library path through links and checks it against the folders from pastasPermitidas. It then asks
 * EscritaAlheia::motivo whether someone else could write the file. verifica throws EVorantis on
 * the first refusal, then puts the host program through the write check alone.
 */
#include "sat/modulo/ConfiancaDaBiblioteca.h"

#include "common/Erro.h"
#include "config/HelperIni.h"
#include "platform/EscritaAlheia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace ConfiancaDaBiblioteca
{

namespace
{

bool temPasta(const QString& aBiblioteca)
{
    // Either slash counts as a folder on every platform, so a plain "SAT.DLL" has no folder.
    return aBiblioteca.contains(u'/') || aBiblioteca.contains(u'\\');
}

// The path with its links resolved, or the plain absolute path of a file that is not there.
QString caminhoReal(const QString& aCaminho)
{
    const QFileInfo arquivo(aCaminho);
    const QString real = arquivo.canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, so the cleaned absolute path is
    // judged in its place.
    return real.isEmpty() ? QDir::cleanPath(arquivo.absoluteFilePath()) : real;
}

bool estaDentro(const QString& aCaminho, const QString& aPasta)
{
    const QString pasta = caminhoReal(aPasta);
    // The trailing slash prevents a match on a sibling folder: "/opt/sat" must not admit
    // "/opt/satx/lib.so". A folder that already ends in '/', such as the root, is used as it is.
    return aCaminho.startsWith(pasta.endsWith(u'/') ? pasta : pasta + u'/');
}

QString escritaAlheia(const QString& aCaminho)
{
    // encodeName gives the path in the file system's 8-bit encoding, since EscritaAlheia takes a
    // std::string.
    return QString::fromStdString(EscritaAlheia::motivo(QFile::encodeName(aCaminho).toStdString()));
}

} // namespace

QStringList pastasPermitidas()
{
    const QString valor = THelperIni::doLeString(ChavesIni::kSecaoConfiguracao,
                                                 ChavesIni::kPastasBibliotecas, QString());
    QStringList pastas;
    // Empty pieces are skipped and blank ones dropped after trimming. On Windows, " /a ;; ;/b"
    // gives "/a" and "/b".
    for (const QString& pasta : valor.split(QDir::listSeparator(), Qt::SkipEmptyParts)) {
        if (!pasta.trimmed().isEmpty())
            pastas.append(pasta.trimmed());
    }
    return pastas;
}

QString motivoDaRecusa(const QString& aBiblioteca, const QStringList& aPastasPermitidas)
{
    if (!temPasta(aBiblioteca)) {
        // A bare name is found by the system loader in the system's own folders.
        if (aPastasPermitidas.isEmpty())
            return {};
        return u"o caminho \"%1\" não diz a pasta, e só se carregam bibliotecas de %2"_s.arg(
            aBiblioteca, aPastasPermitidas.join(u", "_s));
    }
    // The path is resolved before the folder test, so a link or ".." inside a permitted folder is
    // judged by where it actually leads.
    const QString real = caminhoReal(aBiblioteca);
    if (!aPastasPermitidas.isEmpty()) {
        // Lying inside any one permitted folder is enough.
        const bool permitida =
            std::any_of(aPastasPermitidas.cbegin(), aPastasPermitidas.cend(),
                        [&real](const QString& pasta) { return estaDentro(real, pasta); });
        if (!permitida)
            return u"%1 está fora das pastas permitidas (%2)"_s.arg(
                real, aPastasPermitidas.join(u", "_s));
    }
    // A file inside a permitted folder, or any file when no folders are set, can still be refused
    // for write access by others. A bare name never reaches this check.
    return escritaAlheia(real);
}

void verifica(const QString& aNumeroSerie, const QString& aBiblioteca, const QString& aHospedeiro)
{
    // The folders are read from the settings on every call, so a change applies at the next load.
    const QString recusa = motivoDaRecusa(aBiblioteca, pastasPermitidas());
    if (!recusa.isEmpty())
        throw EVorantis(
            u"Biblioteca do Aparelho Série %1 recusada: %2"_s.arg(aNumeroSerie, recusa));
    if (aHospedeiro.isEmpty())
        return;
    // The host program is not held to the permitted folders; only the write check applies, on its
    // resolved path.
    const QString hospedeiro = escritaAlheia(caminhoReal(aHospedeiro));
    if (!hospedeiro.isEmpty())
        throw EVorantis(u"Programa hospedeiro %1 recusado: %2"_s.arg(aHospedeiro, hospedeiro));
}

} // namespace ConfiancaDaBiblioteca
